// Base64 texts, Ed25519 signatures and hashes.
#include "modules/liveupdate/base64.h"
#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/sha256.h"
#include "modules/liveupdate/signature_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace liveupdate {
namespace {

// Lengths 0 through 69 cover every remainder modulo 3, so both padded forms and the unpadded form
// are decoded. Each byte n*37 wraps into char, which yields values with the high bit set. A byte
// is appended only after its length has been checked, so round n tests n bytes.
TEST(Base64, RoundTripsEveryLength)
{
    std::string bytes;
    for (int n = 0; n < 70; ++n) {
        std::string decoded;
        ASSERT_TRUE(Base64Decode(Base64Encode(bytes), decoded)) << n;
        EXPECT_EQ(decoded, bytes) << n;
        bytes += static_cast<char>(n * 37);
    }
}

TEST(Base64, RefusesMalformedText)
{
    std::string out;
    // The texts cover a length that is not a multiple of four, data after padding, three padding
    // characters, a character outside the alphabet, an embedded blank, and padding at the start.
    for (const char* text : {"abc", "ab=c", "a===", "ab!d", "ab cd", "=abc"}) EXPECT_FALSE(Base64Decode(text, out)) << text;
}

TEST(KeyText, DecodesTrimmedTextOfTheRightLength)
{
    std::string key(32, '\x07'), out, error;
    // Surrounding blanks and a CRLF are trimmed before decoding, and the decoded length must equal
    // the one asked for: the 32-byte key is rejected when 64 bytes are asked for, and text of
    // blanks alone fails.
    EXPECT_TRUE(DecodeBase64Text("  " + Base64Encode(key) + "\r\n", 32, out, error)) << error;
    EXPECT_EQ(out, key);
    EXPECT_FALSE(DecodeBase64Text(Base64Encode(key), 64, out, error));
    EXPECT_FALSE(DecodeBase64Text(" \n", 32, out, error));
}

TEST(Ed25519, VerifiesOnlyTheSignedBytesUnderTheSigningKey)
{
    std::string seed, pub, otherSeed, otherPub, sig;
    // A second, independent key pair lets the test show that a signature fails under a key that
    // did not make it.
    ASSERT_TRUE(GenerateEd25519(seed, pub));
    ASSERT_TRUE(GenerateEd25519(otherSeed, otherPub));
    std::string pubAgain;
    // PublicKeyOf must derive from the seed the same public key that generation returned.
    ASSERT_TRUE(PublicKeyOf(seed, pubAgain));
    EXPECT_EQ(pubAgain, pub);
    const std::string message = "<update version=\"1.0.3\" lversion=\"7\"/>";
    ASSERT_TRUE(SignEd25519(seed, message, sig));
    EXPECT_TRUE(VerifyEd25519(pub, message, sig));
    EXPECT_FALSE(VerifyEd25519(otherPub, message, sig));
    // A message with one added blank, a signature with one bit flipped or one byte short, and an
    // empty public key must each fail to verify.
    EXPECT_FALSE(VerifyEd25519(pub, message + " ", sig));
    std::string flipped = sig;
    flipped[10] ^= 1;
    EXPECT_FALSE(VerifyEd25519(pub, message, flipped));
    EXPECT_FALSE(VerifyEd25519(pub, message, sig.substr(1)));
    EXPECT_FALSE(VerifyEd25519("", message, sig));
}

TEST(Sha256, KnownDigest)
{
    Sha256 hash;
    std::string hex;
    hash.Update("abc", 3);
    ASSERT_TRUE(hash.FinishHex(hex));
    EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(IsSha256Hex(hex));
    // Dropping the first digit and appending the non-hex 'G' keeps the length at 64, so the check
    // is on the characters, not only on the count.
    EXPECT_FALSE(IsSha256Hex(hex.substr(1) + "G"));
}

// Signature files: the one line of earlier tools, several lines during a
// key rotation, and what no installation may take for a signature.
struct SignatureFileCase {
    const char* name;
    // The text is built from two 64-byte signatures, which lets each case place either one.
    std::function<std::string(const std::string& a, const std::string& b)> text;
    bool ok;
    size_t count;
};

class SignatureFile : public ::testing::TestWithParam<SignatureFileCase> {};

TEST_P(SignatureFile, Reads)
{
    const std::string a(64, '\x01'), b(64, '\x02');
    std::vector<std::string> signatures;
    std::string error;
    EXPECT_EQ(ParseSignatureFile(GetParam().text(a, b), signatures, error), GetParam().ok) << error;
    // Every failing case expects a count of 0, so a rejected file leaves no signatures behind.
    EXPECT_EQ(signatures.size(), GetParam().count);
    // The first signature in the file comes first in the output.
    if (GetParam().ok) EXPECT_EQ(signatures[0], a);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureFile,
    ::testing::Values(
        SignatureFileCase{"OneLineOfEarlierTools",
                          [](const std::string& a, const std::string&) { return Base64Encode(a) + "\n"; }, true, 1},
        SignatureFileCase{"TwoKeysWithCrLfAndBlankLines",
                          [](const std::string& a, const std::string& b) {
                              return "\r\n " + Base64Encode(a) + " \r\n\r\n" + Base64Encode(b) + "\r\n";
                          },
                          true, 2},
        SignatureFileCase{"Empty", [](const std::string&, const std::string&) { return std::string(" \n\n"); }, false,
                          0},
        SignatureFileCase{"OneLineNoSignature",
                          [](const std::string& a, const std::string&) {
                              // The second line decodes to 63 bytes, and the whole file is then
                              // rejected rather than only that line.
                              return Base64Encode(a) + "\n" + Base64Encode(a.substr(1)) + "\n";
                          },
                          false, 0},
        SignatureFileCase{"TooMany",
                          [](const std::string& a, const std::string&) {
                              std::string text;
                              // The loop runs kMaxSignatures + 1 times, one line more than the
                              // limit.
                              for (size_t i = 0; i <= kMaxSignatures; ++i) text += Base64Encode(a) + "\n";
                              return text;
                          },
                          false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureFile, EverySignatureIsMatchedWithEveryKeyThatMadeIt)
{
    std::string oldSeed, oldKey, newSeed, newKey, otherSeed, otherKey, oldSig, newSig;
    ASSERT_TRUE(GenerateEd25519(oldSeed, oldKey) && GenerateEd25519(newSeed, newKey) &&
                GenerateEd25519(otherSeed, otherKey));
    const std::string manifest = "<update version=\"1\" lversion=\"1\"/>";
    ASSERT_TRUE(SignEd25519(oldSeed, manifest, oldSig) && SignEd25519(newSeed, manifest, newSig));
    std::vector<std::string> signatures;
    std::string error;
    ASSERT_TRUE(ParseSignatureFile(FormatSignatureFile({oldSig, newSig}), signatures, error)) << error;
    // The old key is at index 2 and the new key at 1. Each match pairs the signature's index in
    // the file with the index of the key that verified it, in signature order, so this gives
    // signature 0 with key 2 and signature 1 with key 1.
    const auto matches = MatchSignatures({otherKey, newKey, oldKey}, manifest, signatures);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].signature, 0u);
    EXPECT_EQ(matches[0].key, 2u);
    EXPECT_EQ(matches[1].signature, 1u);
    EXPECT_EQ(matches[1].key, 1u);
    // A key that signed nothing, or a manifest changed by one trailing blank, yields no match.
    EXPECT_TRUE(MatchSignatures({otherKey}, manifest, signatures).empty());
    EXPECT_TRUE(MatchSignatures({oldKey, newKey}, manifest + " ", signatures).empty());
}

}  // namespace
}  // namespace liveupdate
