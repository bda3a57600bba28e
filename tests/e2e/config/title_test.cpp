// The built launcher, started under Xvfb from a program directory of its
// own with an enciphered "web.ini", shows the title that file holds, and
// leaves no deciphered copy behind.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

std::string Encipher(const std::string& plain)
{
    const std::string key = "HaLoMp58";
    std::string out = plain;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) + static_cast<unsigned char>(key[i % 8]));
    return out;
}

// A started process, ended (SIGTERM, then SIGKILL) and reaped on scope exit.
class Process {
public:
    // Descriptors without close-on-exec are inherited (Xvfb's -displayfd).
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const fs::path& out,
            const fs::path& cwd = {})
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (kill(pid_, 0) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Output of a short command (no shell).
std::string Capture(const std::vector<std::string>& argv, const std::string& display, const fs::path& scratch)
{
    const fs::path out = scratch / "capture.txt";
    {
        Process p(argv, {"DISPLAY=" + display}, out);
        for (int i = 0; i < 100 && p.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string text = testsupport::ReadFile(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

TEST(LauncherTitle, EncipheredWebIniGivesTheWindowTitle)
{
    const fs::path built = LAUNCHER_PROGRAM_DIR;
    ASSERT_TRUE(fs::exists(built / "launcher")) << "build the launcher first";
    ASSERT_TRUE(fs::exists(built / "bt.dat")) << "build the skin archive first";

    TempDir game, scratch;
    fs::copy_file(built / "launcher", game / "launcher");
    fs::copy_file(built / "bt.dat", game / "bt.dat");
    const std::string title = "Config E2E 标题 4711";
    WriteFile(game / "web.ini", Encipher("[Setting]\r\nAppTitle=" + title + "\r\n[Web]\r\nTopUrl=about:blank\r\n"));
    // Every address on a closed loopback port; all settings files present.
    WriteFile(game / "Do.ini", "[Addr]\nServerListUrl1=http://127.0.0.1:9/l.xml\nServerListUrl2=http://127.0.0.1:9/l.xml\n"
                               "UpdateVersionUrl1=http://127.0.0.1:9/v.xml\nUpdateVersionUrl2=http://127.0.0.1:9/v.xml\n");
    WriteFile(game / "tn.ini", "[Setup]\nServerListUrl=http://127.0.0.1:9/l.xml\n");
    WriteFile(game / "resolution.ini", "[Setting]\nResolution=1\nFullScreen=0\nVoice=1\n");
    WriteFile(game / "version.ini", "[Version]\nVersion=1.0.0\nLVersion=1\n");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Process xvfb({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
                 scratch / "xvfb.log");
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << testsupport::ReadFile(scratch / "xvfb.log");
    const std::string display = ":" + number;

    Process launcher({(game / "launcher").string()}, {"DISPLAY=" + display, "LANG=C.UTF-8", "LC_ALL=C.UTF-8"},
                     scratch / "launcher.log", game.path());
    std::string window;
    for (int i = 0; i < 150 && window.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(launcher.Running()) << testsupport::ReadFile(scratch / "launcher.log");
        window = Capture({"xdotool", "search", "--name", "Config E2E"}, display, scratch.path());
    }
    ASSERT_FALSE(window.empty()) << testsupport::ReadFile(scratch / "launcher.log");
    const std::string first = window.substr(0, window.find('\n'));
    EXPECT_EQ(Capture({"xdotool", "getwindowname", first}, display, scratch.path()), title);

    for (const auto& entry : fs::directory_iterator(game.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

}  // namespace
