// One run of the built launcher as a player would start it: a private X
// server, a fresh program directory holding the launcher and its skin
// archive, address files pointing at a loopback web server, and the
// launcher process itself. Everything is released by the destructor,
// also the programs the launcher started from its directory (a launcher
// started again by the self-update program, the game client).
#pragma once

#include "loopback_server.h"
#include "subprocess.h"
#include "temp_dir.h"
#include "x_tools.h"
#include "xvfb.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct SessionOptions {
    int screenWidth = 1024;
    int screenHeight = 768;
};


class LauncherSession {
public:
    // The window title when "web.ini" names none.
    static const std::string kDefaultTitle;

    // Prepares display, web server and program directory; the launcher is
    // not started yet, so a test can change the program directory first.
    explicit LauncherSession(const SessionOptions& options = {});
    ~LauncherSession();
    LauncherSession(const LauncherSession&) = delete;
    LauncherSession& operator=(const LauncherSession&) = delete;

    const std::filesystem::path& ProgramDir() const { return programDir_; }
    LoopbackServer& Web() { return web_; }
    const XTools& X() const { return x_; }
    // The X display the launcher runs on (":N").
    std::string Display() const;
    // Writes (replaces) a file in the program directory.
    void WriteProgramFile(const std::string& name, const std::string& content) const;

    // Puts a recording stand-in for a system tool (xdg-open, wine) first on
    // the launcher's PATH (before Start): each call appends one line, its
    // arguments joined by blanks.
    void AddRecordingTool(const std::string& name);
    // The lines of a recording tool once it has at least `calls` of them
    // within `timeout`; nullopt when it had fewer.
    std::optional<std::vector<std::string>> RecordedCalls(const std::string& name, std::size_t calls = 1,
                                                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // Adds a variable to the launcher's environment (before Start), for
    // example a test-only library to preload.
    void SetEnvironment(const std::string& key, const std::string& value) { extraEnvironment_[key] = value; }

    // Starts the launcher from the program directory (another directory is
    // the working directory, so it cannot lean on it).
    void Start();
    // The main window's id once it is mapped with `title`; nullopt at the timeout.
    std::optional<std::string> WaitForWindow(const std::string& title = kDefaultTitle,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Waits until the main window has made its panels (the launcher has
    // prepared itself and its UI thread is free again); false at the timeout.
    bool WaitForPanels(std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    // Clicks the centre of a control of `skinFile` in the window.
    bool ClickControl(const std::string& windowId, const std::string& skinFile, const std::string& control) const;
    // A screenshot of the whole screen kept in the build tree's
    // test-artifacts/ folder; returns its path, or empty on failure.
    std::filesystem::path SaveArtifactScreenshot(const std::string& name) const;
    // Starts the launcher once more from the program directory, as a player
    // who starts it a second time, and returns its exit code once it has
    // ended within `timeout`; nullopt when it still runs then (it is ended).
    std::optional<int> RunAnotherLauncher(std::chrono::milliseconds timeout);
    // The launcher's exit code once it has ended within `timeout`.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool Running();
    // The content of "run.log", or nullopt when it is not a regular file.
    std::optional<std::string> ReadRunLog() const;
    // What the launcher wrote to stdout and stderr, for failure reports.
    std::string LauncherOutput() const;

private:
    Environment StartEnvironment() const;

    TempDir root_;
    std::filesystem::path programDir_;
    std::filesystem::path homeDir_;
    std::filesystem::path toolDir_;
    XvfbServer xvfb_;
    XTools x_;
    LoopbackServer web_;
    Environment extraEnvironment_;
    std::unique_ptr<Subprocess> launcher_;
};

// A regular file's content, or nullopt.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

}  // namespace e2e
