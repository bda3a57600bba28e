// Which packages bring an installation to the server's Version.
#include "modules/liveupdate/update_plan.h"

#include <gtest/gtest.h>

namespace liveupdate {
namespace {

Manifest Repository(bool withFull, bool withSkip)
{
    Manifest m;
    m.version = "1.0.3";
    m.lversion = "7";
    auto add = [&](const char* from, const char* to, const char* name) {
        m.packages.push_back({from, to, {name, 1, std::string(64, '0')}});
    };
    add("1.0.0", "1.0.1", "a.upd");
    add("1.0.1", "1.0.2", "b.upd");
    add("1.0.2", "1.0.3", "c.upd");
    add("1.0.9", "1.0.1", "loop.upd");
    if (withSkip) add("1.0.0", "1.0.2", "skip.upd");
    if (withFull) add("*", "1.0.3", "full.tre");
    add("*", "1.0.2", "oldfull.tre");
    return m;
}

struct PlanCase {
    const char* name;
    bool withFull, withSkip;
    const char* local;
    bool ok;
    std::vector<std::string> names;
};

class Plan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plan, PicksThePackages)
{
    const PlanCase& c = GetParam();
    Manifest m = Repository(c.withFull, c.withSkip);
    std::vector<const GamePackage*> plan;
    EXPECT_EQ(PlanGamePackages(m, c.local, plan), c.ok);
    std::vector<std::string> names;
    for (const GamePackage* p : plan) names.push_back(p->file.url);
    EXPECT_EQ(names, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Plan,
    ::testing::Values(PlanCase{"Current", true, false, "1.0.3", true, {}},
                      PlanCase{"Chain", true, false, "1.0.1", true, {"b.upd", "c.upd"}},
                      PlanCase{"OneStep", true, false, "1.0.2", true, {"c.upd"}},
                      PlanCase{"ShortestChain", true, true, "1.0.0", true, {"skip.upd", "c.upd"}},
                      PlanCase{"FreshInstallTakesFull", true, false, "0.0", true, {"full.tre"}},
                      PlanCase{"UnknownVersionTakesFull", true, false, "0.9", true, {"full.tre"}},
                      PlanCase{"NewerThanServerTakesFull", true, false, "2.0", true, {"full.tre"}},
                      PlanCase{"FreshWithoutFull", false, false, "0.0", false, {}},
                      PlanCase{"NoChainNoFull", false, false, "0.9", false, {}},
                      PlanCase{"ChainWithoutFull", false, false, "1.0.9", true, {"loop.upd", "b.upd", "c.upd"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace liveupdate
