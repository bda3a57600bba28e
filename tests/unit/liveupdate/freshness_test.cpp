// When the module may act on a signed manifest: serial, bytes and expiry
// against the manifest the installation has accepted and the clock; and
// the file that keeps the accepted one.
#include "modules/liveupdate/freshness.h"
#include "modules/liveupdate/serial_store.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace liveupdate {
namespace {

// One fixed clock for every case: kNow + 1 has not expired, while kNow and kNow - 1 have.
constexpr std::int64_t kNow = 1800000000;

// Two distinct 64-character digests; the cases only need them equal or unequal.
const std::string kDigestA(64, 'a');
const std::string kDigestB(64, 'b');

// accepted is the record of the manifest the installation accepted earlier, empty when there is
// none. fresh and reasons are what IsFresh should produce.
struct FreshnessCase {
    const char* name;
    std::optional<std::uint64_t> serial;
    std::optional<std::int64_t> expires;
    std::optional<AcceptedManifest> accepted;
    bool fresh;
    std::vector<std::string> reasons;  // a part of each
    bool raises = false;               // accepting it changes the record
    std::string digest = kDigestA;     // of the manifest's bytes
};

class Freshness : public ::testing::TestWithParam<FreshnessCase> {};

TEST_P(Freshness, Decides)
{
    const FreshnessCase& c = GetParam();
    Manifest m;
    m.serial = c.serial;
    m.expires = c.expires;
    std::string reason;
    // IsFresh collects every problem into reason, so a manifest that is both older and expired
    // names both.
    EXPECT_EQ(IsFresh(m, c.digest, c.accepted, kNow, reason), c.fresh) << reason;
    for (const std::string& part : c.reasons) EXPECT_NE(reason.find(part), std::string::npos) << reason;
    // RaisesAccepted says whether accepting the manifest changes the stored record. It is true for
    // a first manifest, a newer serial, or a record with an empty digest, and false for the same
    // serial and bytes.
    if (c.fresh) {
        EXPECT_EQ(reason, "");
        EXPECT_EQ(RaisesAccepted(m, c.digest, c.accepted), c.raises);
    }
}

// Traced from the rows. A lower serial, or an expiry at or before kNow, is refused. The accepted
// serial with other bytes is refused, but against an empty recorded digest it is fresh and raises
// the record. A missing serial or expiry is refused even with no record.
INSTANTIATE_TEST_SUITE_P(
    Cases, Freshness,
    ::testing::Values(
        FreshnessCase{"FirstManifest", 5, kNow + 1, std::nullopt, true, {}, true},
        FreshnessCase{"SameManifestAgain", 5, kNow + 1, AcceptedManifest{5, kDigestA}, true, {}, false},
        FreshnessCase{"OtherBytesUnderTheAcceptedSerial", 5, kNow + 1, AcceptedManifest{5, kDigestA}, false,
                      {"its serial 5 is that of the manifest this installation accepted, but its bytes differ"}, false,
                      kDigestB},
        FreshnessCase{"SerialRecordedByAnOlderModule", 5, kNow + 1, AcceptedManifest{5, ""}, true, {}, true},
        FreshnessCase{"Newer", 6, kNow + 1, AcceptedManifest{5, kDigestA}, true, {}, true, kDigestB},
        FreshnessCase{"OlderReplayed", 4, kNow + 1, AcceptedManifest{5, kDigestA}, false, {"serial 4 is lower than 5"}},
        FreshnessCase{"Expired", 6, kNow - 1, AcceptedManifest{5, kDigestA}, false, {"expired at 2027-01-15T07:59:59Z"}},
        FreshnessCase{"ExpiresThisSecond", 6, kNow, AcceptedManifest{5, kDigestA}, false, {"expired"}},
        FreshnessCase{"OlderAndExpired", 4, kNow - 1, AcceptedManifest{5, kDigestA}, false, {"lower than 5", "expired"}},
        FreshnessCase{"WithoutSerial", std::nullopt, kNow + 1, std::nullopt, false, {"no serial"}},
        FreshnessCase{"WithoutExpiry", 5, std::nullopt, std::nullopt, false, {"no expiry"}},
        FreshnessCase{"WithoutEither", std::nullopt, std::nullopt, AcceptedManifest{5, kDigestA}, false,
                      {"no serial", "no expiry"}}),
    [](const auto& info) { return std::string(info.param.name); });

// "liveupdate.serial": what each content reads as, and what is written.
struct SerialFileCase {
    const char* name;
    std::optional<std::string> content;  // empty: no file
    // The expected result of ReadAcceptedManifest; a missing file counts as readable and yields no
    // record.
    bool readable;
    std::optional<std::uint64_t> serial;
    std::string digest;
};

class SerialFile : public ::testing::TestWithParam<SerialFileCase> {
protected:
    // A directory per case: ctest runs the cases side by side.
    testutil::TempDir dir_;
    std::string path_ = dir_.path() + "serial_store_test";
};

TEST_P(SerialFile, Reads)
{
    const SerialFileCase& c = GetParam();
    // A file is written only when the case has content, so NoFile leaves the path absent.
    if (c.content) std::ofstream(path_, std::ios::binary) << *c.content;
    std::optional<AcceptedManifest> accepted;
    std::string problem;
    EXPECT_EQ(ReadAcceptedManifest(path_, accepted, problem), c.readable) << problem;
    ASSERT_EQ(accepted.has_value(), c.serial.has_value());
    if (accepted) {
        EXPECT_EQ(accepted->serial, *c.serial);
        EXPECT_EQ(accepted->sha256, c.digest);
    }
}

// A serial alone reads with an empty digest. A serial, a space and a hex digest read as both. A
// non-numeric serial or a non-hex digest makes the file unreadable and leaves no record.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialFile,
    ::testing::Values(SerialFileCase{"NoFile", std::nullopt, true, std::nullopt, ""},
                      SerialFileCase{"SerialOfAnOlderModule", "2026121401\n", true, 2026121401, ""},
                      SerialFileCase{"SerialAndDigest", "20261214010203004 " + kDigestA + "\n", true,
                                     20261214010203004ull, kDigestA},
                      SerialFileCase{"Garbage", "five\n", false, std::nullopt, ""},
                      SerialFileCase{"DigestNotHex", "5 xyz\n", false, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialFileWrite, KeepsTheDigestBesideTheSerial)
{
    const testutil::TempDir dir;
    const std::string path = dir.path() + "serial_store_write";
    ASSERT_TRUE(StoreAcceptedManifest(path, {42, kDigestB}));
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    // The written form is the serial, one space, the digest and a newline, and it reads back as
    // the same pair.
    EXPECT_EQ(text.str(), "42 " + kDigestB + "\n");
    std::optional<AcceptedManifest> accepted;
    std::string problem;
    ASSERT_TRUE(ReadAcceptedManifest(path, accepted, problem)) << problem;
    EXPECT_EQ(accepted->serial, 42u);
    EXPECT_EQ(accepted->sha256, kDigestB);
}

}  // namespace
}  // namespace liveupdate
