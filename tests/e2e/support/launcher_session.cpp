/*
 * Runs the built launcher in a throwaway installation for end-to-end tests. The constructor lays
 * out game, home and tools directories under a temporary root, starts a virtual X server and a
 * loopback web server, copies the launcher in and points its configuration at that server. Start
 * spawns the launcher with an environment derived from these; tests then observe it through the X
 * tools, run log and captured output. The destructor stops everything still running from the
 * program directory.
 */
#include "launcher_session.h"

#include "launcher_environment.h"
#include "program_files.h"
#include "program_processes.h"
#include "skin_layout.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

const std::string LauncherSession::kDefaultTitle = "Tarin游戏";

namespace {

// Artifacts live in the build tree, outside the temporary root, so they outlast the session.
const std::filesystem::path kArtifactDir = std::filesystem::path(LAUNCHER_BINARY_DIR) / "test-artifacts";

}  // namespace

std::optional<std::string> ReadFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // The error_code overload turns a missing or unreachable path into nullopt instead of an
    // exception; a directory also gives nullopt.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Members are built in declaration order: root_ before the paths under it, and xvfb_ before x_,
// which is given its display.
LauncherSession::LauncherSession(const SessionOptions& options)
    : root_("launcher-e2e"),
      programDir_(root_.Path() / "game"),
      homeDir_(root_.Path() / "home"),
      toolDir_(root_.Path() / "tools"),
      xvfb_(options.screenWidth, options.screenHeight),
      x_(xvfb_.Display())
{
    std::filesystem::create_directories(programDir_);
    std::filesystem::create_directories(homeDir_);
    CopyBuiltLauncher(programDir_);
    ServeDefaultContent(web_);
    WriteDefaultConfiguration(programDir_, web_);
}

LauncherSession::~LauncherSession()
{
    // The launcher's Subprocess is released first; then whatever else still runs from the program
    // directory, such as a launcher restarted by the self-update program, is killed.
    launcher_.reset();
    KillProcessesRunningFrom(programDir_);
}

void LauncherSession::WriteProgramFile(const std::string& name, const std::string& content) const
{
    WriteTextFile(programDir_ / name, content);
}

void LauncherSession::AddRecordingTool(const std::string& name)
{
    // Only this method creates toolDir_, and StartEnvironment adds it to PATH only when it exists,
    // so tools added after Start are missing from the running launcher's PATH.
    std::filesystem::create_directories(toolDir_);
    const std::filesystem::path tool = toolDir_ / name;
    const std::filesystem::path record = toolDir_ / (name + ".calls");
    // One short append per call: whole lines even when calls overlap.
    WriteTextFile(tool, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record.string() + "'\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
}

std::optional<std::vector<std::string>> LauncherSession::RecordedCalls(const std::string& name, std::size_t calls,
                                                                       std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::filesystem::path record = toolDir_ / (name + ".calls");
    for (;;) {
        std::vector<std::string> lines;
        // A record that does not exist yet reads as zero lines. All lines are returned, possibly
        // more than calls, and the file is read at least once even with a zero timeout.
        std::istringstream text(ReadFile(record).value_or(""));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        if (lines.size() >= calls) return lines;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

namespace {

// The launcher as the player starts it, with everything it prints in
// outputFile.
SpawnOptions LauncherStart(const std::filesystem::path& programDir, Environment env,
                           const std::filesystem::path& workingDir, const std::filesystem::path& outputFile)
{
    SpawnOptions options;
    options.argv = {(programDir / "launcher").string()};
    options.env = std::move(env);
    options.workingDir = workingDir;
    options.outputFile = outputFile;
    options.ownProcessGroup = true;
    options.endWithParent = true;
    return options;
}

}  // namespace

std::string LauncherSession::Display() const { return xvfb_.Display(); }

Environment LauncherSession::StartEnvironment() const
{
    Environment env = LauncherEnvironment(xvfb_.Display(), homeDir_,
                                          std::filesystem::exists(toolDir_) ? toolDir_ : std::filesystem::path());
    // Extra variables are applied last, so they override even DISPLAY or HOME.
    for (const auto& [key, value] : extraEnvironment_) env[key] = value;
    return env;
}

void LauncherSession::Start()
{
    launcher_ = std::make_unique<Subprocess>(
        LauncherStart(programDir_, StartEnvironment(), homeDir_, root_.Path() / "launcher.out"));
}

std::optional<int> LauncherSession::RunAnotherLauncher(std::chrono::milliseconds timeout)
{
    // Its output goes to another.out, so launcher.out keeps the first launcher's; the local
    // Subprocess is released on return.
    Subprocess another(LauncherStart(programDir_, StartEnvironment(), homeDir_, root_.Path() / "another.out"));
    return another.WaitExit(timeout);
}

std::optional<std::string> LauncherSession::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout)
{
    return x_.FindWindow(title, timeout);
}

bool LauncherSession::WaitForPanels(std::chrono::milliseconds timeout) const
{
    // The main window and the four panels it shows (the server popup stays hidden).
    return x_.WaitForWindowCount(5, timeout);
}

bool LauncherSession::ClickControl(const std::string& windowId, const std::string& skinFile,
                                   const std::string& control) const
{
    const std::optional<SkinRect> rect = SkinLayout::Load(skinFile).Control(control);
    // A control missing from the skin throws, so false only reports a failed click.
    if (!rect) throw std::runtime_error(skinFile + " has no control " + control);
    return x_.Click(windowId, rect->CentreX(), rect->CentreY());
}

std::filesystem::path LauncherSession::SaveArtifactScreenshot(const std::string& name) const
{
    const std::filesystem::path file = kArtifactDir / name;
    return x_.Screenshot(file) ? file : std::filesystem::path();
}

std::optional<int> LauncherSession::WaitExit(std::chrono::milliseconds timeout)
{
    // Before Start there is no process, and the result is nullopt.
    if (!launcher_) return std::nullopt;
    return launcher_->WaitExit(timeout);
}

bool LauncherSession::Running()
{
    return launcher_ && launcher_->Running();
}

std::optional<std::string> LauncherSession::ReadRunLog() const
{
    return ReadFile(programDir_ / "run.log");
}

std::string LauncherSession::LauncherOutput() const
{
    return ReadFile(root_.Path() / "launcher.out").value_or("");
}

}  // namespace e2e
