/*
 * Implements the fixture. StartAndWaitForWindow builds on NewSession. TearDown prints the
 * launcher's output and run log to stderr when the test has failed, then destroys the session.
 */
#include "launcher_test.h"

#include <iostream>

namespace e2e {

LauncherSession& LauncherTest::NewSession(const SessionOptions& options)
{
    // make_unique builds the new session before the assignment destroys any earlier one.
    session_ = std::make_unique<LauncherSession>(options);
    return *session_;
}

std::string LauncherTest::StartAndWaitForWindow(const SessionOptions& options)
{
    NewSession(options).Start();
    const std::optional<std::string> window = session_->WaitForWindow();
    if (!window) {
        // This is a nonfatal failure, so the test goes on with an empty id.
        ADD_FAILURE() << "no window titled " << LauncherSession::kDefaultTitle << " appeared";
        return {};
    }
    return *window;
}

void LauncherTest::TearDown()
{
    if (session_ && HasFailure()) {
        std::cerr << "--- launcher output ---\n" << session_->LauncherOutput() << "\n--- run.log ---\n"
                  << session_->ReadRunLog().value_or("(no run.log file)") << "\n";
    }
    session_.reset();
}

}  // namespace e2e
