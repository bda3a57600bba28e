#include "modules/liveupdate/url_resolve.h"

#include <gtest/gtest.h>

namespace liveupdate {
namespace {

struct ResolveCase {
    const char* base;
    const char* reference;
    const char* expected;
};

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, Resolves)
{
    EXPECT_EQ(ResolveUrl(GetParam().base, GetParam().reference), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Resolve,
    ::testing::Values(
        ResolveCase{"http://h:81/game/update.xml", "packages/a.upd", "http://h:81/game/packages/a.upd"},
        ResolveCase{"http://h/game/", "packages/a.upd", "http://h/game/packages/a.upd"},
        ResolveCase{"http://h/game", "packages/a.upd", "http://h/packages/a.upd"},
        ResolveCase{"http://h", "a.upd", "http://h/a.upd"},
        ResolveCase{"http://h/game/update.xml?v=2#top", "a.upd", "http://h/game/a.upd"},
        ResolveCase{"http://h/game/update.xml", "/root/a.upd", "http://h/root/a.upd"},
        ResolveCase{"https://h/game/update.xml", "//cdn/a.upd", "https://cdn/a.upd"},
        ResolveCase{"http://h/game/update.xml", "https://cdn/a.upd", "https://cdn/a.upd"}));

TEST(HasScheme, TellsAbsoluteAddresses)
{
    EXPECT_TRUE(HasScheme("http://h/a"));
    EXPECT_TRUE(HasScheme("https://h/a"));
    EXPECT_FALSE(HasScheme("packages/a.upd"));
    // A colon after a slash, or at the very start, does not make a scheme.
    EXPECT_FALSE(HasScheme("packages/a:b.upd"));
    EXPECT_FALSE(HasScheme(":x"));
}

}  // namespace
}  // namespace liveupdate
