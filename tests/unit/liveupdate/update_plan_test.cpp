// Which packages bring an installation to the server's Version.
#include "modules/liveupdate/update_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace liveupdate {
namespace {

// Versions 1.0.0 to 1.0.3 are linked one step at a time. There is also a step from 1.0.9 back to
// 1.0.1, an optional shortcut from 1.0.0 to 1.0.2, an optional full package "*" to the current
// 1.0.3, and a full package to 1.0.2 that never reaches the current version.
Manifest Repository(bool withFull, bool withSkip)
{
    Manifest m;
    m.version = "1.0.3";
    m.lversion = "7";
    auto add = [&](const char* from, const char* to, const char* name) {
        // Every package has size 1 and a hash of 64 '0' characters, so only its name, stored as
        // the url, tells packages apart in the plan.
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
    std::set<std::string> missing = {};  // on the server
};

class Plan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plan, PicksThePackages)
{
    const PlanCase& c = GetParam();
    Manifest m = Repository(c.withFull, c.withSkip);
    std::vector<const GamePackage*> plan;
    // The plan must avoid every package named in missing.
    EXPECT_EQ(PlanGamePackages(m, c.local, plan, c.missing), c.ok);
    std::vector<std::string> names;
    // Packages are compared by name and in order, so the plan lists the steps starting from the
    // local version.
    for (const GamePackage* p : plan) names.push_back(p->file.url);
    EXPECT_EQ(names, c.names);
}

// From 1.0.0 with the shortcut, two steps (skip.upd, c.upd) beat three. A version that no chain
// leaves (0.0, 0.9, 2.0) takes full.tre, and oldfull.tre is never chosen because it stops at
// 1.0.2. With c.upd missing, 1.0.1 gets only as far as 1.0.2, so it falls back to full.tre, and it
// fails when there is no full package.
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
                      PlanCase{"ChainWithoutFull", false, false, "1.0.9", true, {"loop.upd", "b.upd", "c.upd"}},
                      PlanCase{"MissingStepTakesAnotherChain", true, true, "1.0.0", true, {"a.upd", "b.upd", "c.upd"},
                               {"skip.upd"}},
                      PlanCase{"MissingStepFallsBackToFull", true, false, "1.0.1", true, {"full.tre"}, {"c.upd"}},
                      PlanCase{"MissingStepWithoutFull", false, false, "1.0.1", false, {}, {"c.upd"}},
                      PlanCase{"MissingFull", true, false, "0.0", false, {}, {"full.tre"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The dry run the operator's verify prints: what installations would run
// into with this manifest, also those that followed an earlier one.
struct ReviewCase {
    const char* name;
    std::vector<std::array<const char*, 2>> packages;  // from, to
    bool launcher;
    std::vector<std::string> failures;  // a part of each, in order
    // Only the number of notes is checked, not their text.
    size_t notes;
    // Installations known from earlier manifests; the default is none.
    KnownInstallations known = {};
};

class Review : public ::testing::TestWithParam<ReviewCase> {};

TEST_P(Review, FindsWhatInstallationsWouldRunInto)
{
    const ReviewCase& c = GetParam();
    Manifest m;
    m.version = "1.0.3";
    m.lversion = "7";
    int n = 0;
    for (const auto& [from, to] : c.packages)
        m.packages.push_back({from, to, {"p" + std::to_string(n++) + ".upd", 1, std::string(64, '0')}});
    // The launcher package carries the manifest's LVersion 7.
    if (c.launcher) m.launcher = LauncherPackage{"7", {"l.upd", 1, std::string(64, '0')}};
    const PlanReview review = ReviewPlans(m, c.known);
    // The counts must match exactly; both lists are printed on a mismatch.
    ASSERT_EQ(review.failures.size(), c.failures.size()) << ::testing::PrintToString(review.failures);
    for (size_t i = 0; i < c.failures.size(); ++i)
        EXPECT_NE(review.failures[i].find(c.failures[i]), std::string::npos) << review.failures[i];
    EXPECT_EQ(review.notes.size(), c.notes) << ::testing::PrintToString(review.notes);
}

// "*" to 1.0.2 is not a full package for 1.0.3, so VersionNoPackageReaches reports both failures.
// Known installations at 1.0.4, newer than the manifest, have no chain: without a full package
// they are stranded, and with one they take it with a note.
INSTANTIATE_TEST_SUITE_P(
    Cases, Review,
    ::testing::Values(
        ReviewCase{"Complete", {{"1.0.1", "1.0.2"}, {"1.0.2", "1.0.3"}, {"*", "1.0.3"}}, true, {}, 0},
        ReviewCase{"VersionNoPackageReaches",
                   {{"1.0.1", "1.0.2"}, {"*", "1.0.2"}},
                   true,
                   {"no full package", "installations at 1.0.1: no chain of packages reaches 1.0.3"},
                   1},
        // The full package is an exact path from any version.
        ReviewCase{"GapInTheChainTakesTheFullPackage",
                   {{"1.0.0", "1.0.1"}, {"1.0.2", "1.0.3"}, {"*", "1.0.3"}},
                   true,
                   {},
                   1},
        ReviewCase{"NoFullPackage", {{"1.0.2", "1.0.3"}}, true, {"no full package"}, 0},
        ReviewCase{"NoLauncherPackage", {{"*", "1.0.3"}}, false, {"no launcher package: installations at another"}, 0},
        ReviewCase{"NoLauncherPackageEveryInstallationHasTheLVersion", {{"*", "1.0.3"}}, false, {}, 1,
                   {{}, {}, true}},
        ReviewCase{"EarlierLVersionWithoutLauncherPackage", {{"*", "1.0.3"}}, false,
                   {"installations at LVersion 0.4 (an earlier manifest's) are offered LVersion 7 without a launcher"},
                   0, {{}, {"0.4"}, true}},
        ReviewCase{"EarlierVersionsStrandedWithoutFullPackage", {{"1.0.2", "1.0.3"}}, true,
                   {"no full package", "installations at 1.0.4 (an earlier manifest's): no chain"}, 0,
                   {{"1.0.2", "1.0.3", "1.0.4"}, {"7"}, false}},
        ReviewCase{"RollbackTakesTheFullPackage", {{"1.0.2", "1.0.3"}, {"*", "1.0.3"}}, true, {}, 1,
                   {{"1.0.3", "1.0.4"}, {"7"}, false}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace liveupdate
