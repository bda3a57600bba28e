// Key files: what each kind of file reads as, which keys an installation
// trusts from it, and PEM files that OpenSSL itself wrote.
#include "modules/liveupdate/base64.h"
#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

namespace liveupdate {
namespace {

// The Ed25519 private seed and the raw public key, both filled in by GenerateEd25519.
struct Keys {
    std::string seed, raw;
};

Keys NewKeys()
{
    Keys k;
    GenerateEd25519(k.seed, k.raw);
    return k;
}

// PEM of a key made and written by OpenSSL alone: "ED25519", "RSA" or "EC".
std::string OpenSslPem(const std::string& type, bool privateKey, bool encrypted = false)
{
    // RSA keys are 1024 bits and EC keys use P-256; any other type text gives an Ed25519 key.
    EVP_PKEY* key = type == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024))
                    : type == "EC" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                                   : EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    // Both objects are owned before the null check, so the early return frees whichever one was
    // made.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> owned(key, EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!key || !bio) return {};
    char password[] = "secret";
    // Public keys are written as a PUBLIC KEY block; encrypted private keys as PKCS#8 under
    // AES-128-CBC with the 6-byte password; others unencrypted.
    int ok = !privateKey ? PEM_write_bio_PUBKEY(bio.get(), key)
             : encrypted ? PEM_write_bio_PKCS8PrivateKey(bio.get(), key, EVP_aes_128_cbc(), password, 6, nullptr, nullptr)
                         : PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    // Any failure gives an empty string, which the cases then read as an empty file.
    return ok == 1 && n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

class KeyFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text)
    {
        // Overwrites the one path each call, so a later ReadKeyFile sees only the latest text.
        std::ofstream(path_, std::ios::binary) << text;
        return path_;
    }
    // A directory per case: ctest runs the cases side by side.
    testutil::TempDir dir_;
    // Declared after dir_, so dir_ is already built when this initializer calls its path().
    std::string path_ = dir_.path() + "key_file_test.pem";
};

TEST_F(KeyFileTest, OurPemFilesRoundTripAndOpenSslReadsThem)
{
    const Keys k = NewKeys();
    KeyFileContent content;
    std::string error;
    ASSERT_TRUE(ReadKeyFile(Write(FormatPrivateKeyPem(k.seed)), content, error)) << error;
    EXPECT_EQ(content.privateSeed, k.seed);
    EXPECT_TRUE(content.publicKeys.empty());
    ASSERT_TRUE(ReadKeyFile(Write(FormatPublicKeyPem(k.raw)), content, error)) << error;
    ASSERT_EQ(content.publicKeys.size(), 1u);
    EXPECT_EQ(content.publicKeys[0], k.raw);

    const std::string pem = FormatPrivateKeyPem(k.seed);
    // Reads our PEM back with OpenSSL alone, with no password callback, to show the format is
    // standard PKCS#8 for Ed25519.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.c_str(), -1), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    ASSERT_TRUE(key);
    EXPECT_EQ(EVP_PKEY_get_base_id(key.get()), EVP_PKEY_ED25519);
}

TEST_F(KeyFileTest, OpenSslEd25519KeysRead)
{
    KeyFileContent content;
    std::string error;
    ASSERT_TRUE(ReadKeyFile(Write(OpenSslPem("ED25519", true)), content, error)) << error;
    EXPECT_EQ(content.privateSeed.size(), kEd25519KeySize);
    ASSERT_TRUE(ReadKeyFile(Write(OpenSslPem("ED25519", false)), content, error)) << error;
    EXPECT_EQ(content.publicKeys.size(), 1u);
}

struct KeyFileCase {
    const char* name;
    // Made when the case runs: OpenSSL's key generation is slow enough to
    // matter for every other case of this program.
    std::function<std::string()> text;
    // What ReadKeyFile returns; the counts and flags after it are checked whatever it returns.
    bool reads;
    size_t publicKeys;
    bool privateKey;
    bool oldFormat;
    // Problems reported for blocks that were found but not taken, such as other key types.
    size_t problems;
    size_t trusted;  // keys an installation trusts; 0: none, the file is refused
    // Text that DescribeKeyFile must contain; checked only when the file reads.
    const char* described;
};

class KeyFileKinds : public KeyFileTest, public ::testing::WithParamInterface<KeyFileCase> {};

TEST_P(KeyFileKinds, ReadAsWhatTheyHold)
{
    const KeyFileCase& c = GetParam();
    KeyFileContent content;
    std::string error;
    // ASSERT, so a case that reads when it should not stops before its content is checked.
    ASSERT_EQ(ReadKeyFile(Write(c.text()), content, error), c.reads) << error;
    EXPECT_EQ(content.publicKeys.size(), c.publicKeys);
    EXPECT_EQ(!content.privateSeed.empty(), c.privateKey);
    EXPECT_EQ(!content.oldFormatKey.empty(), c.oldFormat);
    EXPECT_EQ(content.problems.size(), c.problems) << DescribeKeyFile(content);
    if (c.reads) {
        EXPECT_NE(DescribeKeyFile(content).find(c.described), std::string::npos) << DescribeKeyFile(content);
    }

    std::vector<std::string> keys, problems;
    // Reads the file Write left at path_; it must succeed exactly when the case expects at least
    // one trusted key, and otherwise leave an error.
    EXPECT_EQ(ReadTrustedKeys(path_, keys, problems, error), c.trusted > 0) << error;
    EXPECT_EQ(keys.size(), c.trusted);
    if (c.trusted == 0) {
        EXPECT_FALSE(error.empty());
    }
}

// Made once for all cases; the case lambdas read them only when they run.
const Keys kFirst = NewKeys();
const Keys kSecond = NewKeys();

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFileKinds,
    ::testing::Values(
        KeyFileCase{"PublicKey", [] { return FormatPublicKeyPem(kFirst.raw); }, true, 1, false, false, 0, 1,
                    "a PEM public key"},
        KeyFileCase{"TwoPublicKeysAfterRotation",
                    [] { return FormatPublicKeyPem(kFirst.raw) + "\n" + FormatPublicKeyPem(kSecond.raw); }, true, 2,
                    false, false, 0, 2, "2 PEM public keys"},
        KeyFileCase{"PrivateKey", [] { return FormatPrivateKeyPem(kFirst.seed); }, true, 0, true, false, 0, 0,
                    "a PEM private key"},
        KeyFileCase{"PrivateKeyShippedBesidePublic",
                    [] { return FormatPublicKeyPem(kFirst.raw) + FormatPrivateKeyPem(kFirst.seed); }, true, 1, true,
                    false, 0, 1, "a PEM private key"},
        KeyFileCase{"OldBase64Form", [] { return Base64Encode(kFirst.raw) + "\n"; }, true, 0, false, true, 0, 1,
                    "old-format"},
        KeyFileCase{"RsaPublicKey", [] { return OpenSslPem("RSA", false); }, true, 0, false, false, 1, 0, "type RSA"},
        KeyFileCase{"EcPrivateKey", [] { return OpenSslPem("EC", true); }, true, 0, false, false, 1, 0, "type EC"},
        KeyFileCase{"EncryptedPrivateKey", [] { return OpenSslPem("ED25519", true, true); }, true, 0, false, false, 1,
                    0, "encrypted"},
        KeyFileCase{"RsaBesideEd25519", [] { return OpenSslPem("RSA", false) + FormatPublicKeyPem(kSecond.raw); },
                    true, 1, false, false, 1, 1, "type RSA"},
        KeyFileCase{"UnfinishedBlock", [] { return std::string("-----BEGIN PUBLIC KEY-----\nMCowBQYDK2Vw\n"); }, true,
                    0, false, false, 1, 0, "unfinished"},
        KeyFileCase{"DamagedBlock",
                    [] { return std::string("-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n"); },
                    true, 0, false, false, 1, 0, "damaged"},
        KeyFileCase{"Junk", [] { return std::string("hello world\n"); }, false, 0, false, false, 0, 0, ""},
        KeyFileCase{"Empty", [] { return std::string(); }, false, 0, false, false, 0, 0, ""},
        KeyFileCase{"SignatureInsteadOfKey", [] { return Base64Encode(std::string(64, 'x')); }, false, 0, false, false,
                    0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyFileTest, MissingOrHugeFilesAreRefused)
{
    KeyFileContent content;
    std::string error;
    EXPECT_FALSE(ReadKeyFile("/nonexistent/liveupdate.pub", content, error));
    std::string many;
    while (many.size() <= 64 * 1024) many += FormatPublicKeyPem(kFirst.raw);
    EXPECT_FALSE(ReadKeyFile(Write(many), content, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
}  // namespace liveupdate
