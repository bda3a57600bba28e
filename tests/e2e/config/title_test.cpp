// The built launcher, started from a program directory with an enciphered
// "web.ini", shows the title that file holds and leaves no deciphered copy
// behind.
#include "launcher_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The configuration cipher, written out independently of the launcher's:
// byte i plus key byte (i mod 8), with the default key's first 8 bytes.
std::string Encipher(const std::string& plain)
{
    const std::string key = "HaLoMp58";
    std::string out = plain;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) + static_cast<unsigned char>(key[i % 8]));
    return out;
}

class LauncherTitle : public e2e::LauncherTest {};

TEST_F(LauncherTitle, EncipheredWebIniGivesTheWindowTitle)
{
    e2e::LauncherSession& session = NewSession();
    const std::string title = "Config E2E 标题 4711";
    session.WriteProgramFile("web.ini",
                             Encipher("[Setting]\r\nAppTitle=" + title + "\r\n" + e2e::DefaultWebIni(session.Web())));
    session.Start();
    ASSERT_TRUE(session.WaitForWindow(title).has_value()) << "no window titled " << title;

    for (const auto& entry : std::filesystem::directory_iterator(session.ProgramDir()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

}  // namespace
