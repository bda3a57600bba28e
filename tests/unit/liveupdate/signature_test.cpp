// Base64 texts, Ed25519 signatures and hashes.
#include "modules/liveupdate/base64.h"
#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/sha256.h"

#include <gtest/gtest.h>

namespace liveupdate {
namespace {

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
    for (const char* text : {"abc", "ab=c", "a===", "ab!d", "ab cd", "=abc"}) EXPECT_FALSE(Base64Decode(text, out)) << text;
}

TEST(KeyText, DecodesTrimmedTextOfTheRightLength)
{
    std::string key(32, '\x07'), out, error;
    EXPECT_TRUE(DecodeBase64Text("  " + Base64Encode(key) + "\r\n", 32, out, error)) << error;
    EXPECT_EQ(out, key);
    EXPECT_FALSE(DecodeBase64Text(Base64Encode(key), 64, out, error));
    EXPECT_FALSE(DecodeBase64Text(" \n", 32, out, error));
}

TEST(Ed25519, VerifiesOnlyTheSignedBytesUnderTheSigningKey)
{
    std::string seed, pub, otherSeed, otherPub, sig;
    ASSERT_TRUE(GenerateEd25519(seed, pub));
    ASSERT_TRUE(GenerateEd25519(otherSeed, otherPub));
    std::string pubAgain;
    ASSERT_TRUE(PublicKeyOf(seed, pubAgain));
    EXPECT_EQ(pubAgain, pub);
    const std::string message = "<update version=\"1.0.3\" lversion=\"7\"/>";
    ASSERT_TRUE(SignEd25519(seed, message, sig));
    EXPECT_TRUE(VerifyEd25519(pub, message, sig));
    EXPECT_FALSE(VerifyEd25519(otherPub, message, sig));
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
    EXPECT_FALSE(IsSha256Hex(hex.substr(1) + "G"));
}

}  // namespace
}  // namespace liveupdate
