// When the module may act on a signed manifest: serial and expiry against
// the highest serial the installation has accepted and the clock.
#include "modules/liveupdate/freshness.h"

#include <gtest/gtest.h>

#include <optional>

namespace liveupdate {
namespace {

constexpr std::int64_t kNow = 1800000000;

struct FreshnessCase {
    const char* name;
    std::optional<std::uint64_t> serial;
    std::optional<std::int64_t> expires;
    std::optional<std::uint64_t> accepted;
    bool fresh;
    std::vector<std::string> reasons;  // a part of each
};

class Freshness : public ::testing::TestWithParam<FreshnessCase> {};

TEST_P(Freshness, Decides)
{
    const FreshnessCase& c = GetParam();
    Manifest m;
    m.serial = c.serial;
    m.expires = c.expires;
    std::string reason;
    EXPECT_EQ(IsFresh(m, c.accepted, kNow, reason), c.fresh) << reason;
    for (const std::string& part : c.reasons) EXPECT_NE(reason.find(part), std::string::npos) << reason;
    if (c.fresh) {
        EXPECT_EQ(reason, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Freshness,
    ::testing::Values(
        FreshnessCase{"FirstManifest", 5, kNow + 1, std::nullopt, true, {}},
        FreshnessCase{"SameManifestAgain", 5, kNow + 1, 5, true, {}},
        FreshnessCase{"Newer", 6, kNow + 1, 5, true, {}},
        FreshnessCase{"OlderReplayed", 4, kNow + 1, 5, false, {"serial 4 is lower than 5"}},
        FreshnessCase{"Expired", 6, kNow - 1, 5, false, {"expired at 2027-01-15T07:59:59Z"}},
        FreshnessCase{"ExpiresThisSecond", 6, kNow, 5, false, {"expired"}},
        FreshnessCase{"OlderAndExpired", 4, kNow - 1, 5, false, {"lower than 5", "expired"}},
        FreshnessCase{"WithoutSerial", std::nullopt, kNow + 1, std::nullopt, false, {"no serial"}},
        FreshnessCase{"WithoutExpiry", 5, std::nullopt, std::nullopt, false, {"no expiry"}},
        FreshnessCase{"WithoutEither", std::nullopt, std::nullopt, 5, false, {"no serial", "no expiry"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace liveupdate
