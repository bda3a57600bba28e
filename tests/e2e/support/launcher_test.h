// GoogleTest fixture for end-to-end tests of the launcher: each test starts
// its own session (display, program directory, web server, launcher) and
// the fixture reports the launcher's output and run log when a test fails.
//
//   TEST_F(LauncherTest, TitleFromWebIni)
//   {
//       LauncherSession& s = NewSession();
//       s.WriteProgramFile("web.ini", DefaultWebIni(s.Web()) + "[Setting]\nAppTitle=Demo\n");
//       s.Start();
//       EXPECT_TRUE(s.WaitForWindow("Demo"));
//   }
//
// Link e2e_support; the target needs `launcher` and `skin_archive` built.
#pragma once

#include "launcher_session.h"
#include "program_files.h"
#include "skin_layout.h"

#include <gtest/gtest.h>

#include <memory>

namespace e2e {

class LauncherTest : public ::testing::Test {
protected:
    // A prepared session whose launcher is not started yet.
    LauncherSession& NewSession(const SessionOptions& options = {});
    // A session whose launcher is started and whose main window is mapped
    // (the test fails at once when no window appears); returns the window id.
    std::string StartAndWaitForWindow(const SessionOptions& options = {});

    void TearDown() override;

    std::unique_ptr<LauncherSession> session_;
};

}  // namespace e2e
