// A whole update from nginx on 127.0.0.1, from RunUpdate to "update
// complete": the real live-update module downloads one package of a few
// thousand files and a pack patch, and the launcher's event callback
// unpacks and installs it (headless update panel, in this process). The
// reference does the same work with curl -o, unzip and cp -a. Rounds
// alternate which goes first; every round starts from the old tree, with
// dirty pages written back before each run.
//
//   update_bench [total MB, default 500] [files, default 3000] [rounds, default 5] [work dir]
#include "bench_trees.h"
#include "bench_util.h"
#include "nginx_server.h"

#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/update/driver_actions.h"
#include "launcher/update/live_update_holder.h"
#include "platform/os/program_dir.h"
#include "platform/os/service_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// String-literal concatenation: LAUNCHER_TOOLS_DIR must expand to a literal, and it is joined to
// the name with no separator added.
const std::string kTool = LAUNCHER_TOOLS_DIR "updatetool";

// No protection service here: every query answers "not installed".
class NoServices : public os::ServiceManager {
public:
    std::uint32_t QueryState(const std::wstring&) override { return 0; }
    std::uint32_t QueryStartType(const std::wstring&) override { return 0; }
    std::wstring QueryImagePath(const std::wstring&) override { return L""; }
    void RunCommand(const std::wstring&) override {}
};

bool Tool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{kTool};
    argv.insert(argv.end(), args.begin(), args.end());
    // Success is a non-negative time from RunTimed; the time itself is dropped.
    return bench::RunTimed(argv) >= 0;
}

std::string ReadText(const fs::path& path)
{
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether every file of tree is in dir with the same bytes.
bool Holds(const fs::path& dir, const fs::path& tree)
{
    // Only the regular files of tree are checked, so extra files in dir do not count. Both copies
    // are read whole into memory.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
        if (!entry.is_regular_file()) continue;
        const fs::path installed = dir / entry.path().lexically_relative(tree);
        if (!fs::is_regular_file(installed) || ReadText(installed) != ReadText(entry.path())) {
            std::fprintf(stderr, "%s is not the new tree's\n", installed.c_str());
            return false;
        }
    }
    return true;
}

// Makes dir hold the old installation again (run.log stays: it is open).
void ResetInstallation(const fs::path& dir, const fs::path& oldTree, const fs::path& publicKey)
{
    // Created first so that the iterator below has a directory to walk on the first call.
    fs::create_directories(dir);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "run.log") fs::remove_all(entry.path());
    // With dir emptied, the copies below find no existing file to clash with.
    fs::copy(oldTree, dir, fs::copy_options::recursive);
    fs::copy_file(LAUNCHER_PROGRAM_DIR "LiveUpdate.dll", dir / "LiveUpdate.dll");
    fs::copy_file(publicKey, dir / "liveupdate.pub");
    std::ofstream(dir / "reRare.dll") << "protection library";
    std::ofstream(dir / "reRare.exe") << "protection program";
    // version.ini puts the installation at 1.0.0, the version the package 1.0.0_1.0.1 starts from.
    // Update later looks for Version=1.0.1 in this file.
    std::ofstream(dir / "version.ini") << "[Version]\nVersion=1.0.0\nLVersion=1\n";
}

// The launcher's part: one record, a headless update panel, the real
// module loaded by the version check.
class Launcher {
public:
    Launcher(const fs::path& game, const std::string& versionUrl) : game_(game)
    {
        // The program directory and the record's instance directory both end in a slash.
        os::SetProgramDirectoryOverride(wxString::FromUTF8(game.native() + "/").ToStdWstring());
        os::SetServiceManagerOverride(&services_);
        // Game clients of the machine are not this benchmark's to end.
        actions_.endGameClient = [] { return true; };
        actions_.startProgram = [](const std::wstring&, const std::wstring&) { return false; };
        // The overrides keep pointers to services_ and actions_, so the destructor clears them
        // before these members are destroyed.
        update::SetDriverActionsOverride(&actions_);
        record_.instanceDir = wxString::FromUTF8(game.native() + "/");
        record_.updateVersionUrl1 = wxString::FromUTF8(versionUrl);
        record_.prepared = true;
        record_.SetLogFile();
        progressBar_.SetMaxValue(100);
        // The panel's version text, progress text and progress bar are members of this object, so
        // progress updates go to them.
        auto* panel = new UIUpdateWnd(&record_);
        panel->curVersionTxt = &version_;
        panel->progressTxt = &progressText_;
        panel->progressCtrl = &progressBar_;
        record_.updateWnd = panel;
        record_.enterGameBtn = &enterGame_;
        // mainFrame is pointed at the record, so code that reaches the launcher through it finds
        // this one.
        mainFrame = &record_;
        ChosenServer::Set({wxS("127.0.0.1"), wxS("7000"), wxS("127.0.0.1"), wxS("1")});
    }
    ~Launcher()
    {
        // The module is unloaded first, while mainFrame and the overrides still point at live
        // objects.
        LiveUpdateHolder::Instance().Unload();
        mainFrame = nullptr;
        record_.Shutdown();
        update::SetDriverActionsOverride(nullptr);
        os::SetServiceManagerOverride(nullptr);
        os::SetProgramDirectoryOverride(L"");
    }

    // The version check, untimed; then RunUpdate, timed. A negative time
    // when the update did not reach 1.0.1.
    double Update()
    {
        // Flags from a previous round are cleared so that the check judges only this installation.
        record_.needUpdate = false;
        record_.versionChecked = false;
        record_.packageFailed = false;
        record_.serviceRemoved = false;
        // ResetInstallation rewrote version.ini, so it is loaded again before each check.
        VersionRecord::Instance().Load(wxString::FromUTF8((game_ / "version.ini").native()));
        if (!record_.CheckVersion() || !record_.needUpdate || !record_.liveUpdate || !record_.liveUpdate->patch) {
            std::fprintf(stderr, "the version check found no update\n");
            return -1;
        }
        LiveUpdateHolder* holder = record_.liveUpdate;
        // The installed versions are read before the clock starts, so only RunUpdate is timed.
        std::wstring version = VersionRecord::Instance().GetVersion().ToStdWstring();
        std::wstring lVersion = VersionRecord::Instance().GetLVersion().ToStdWstring();
        bool finished = false;
        const double seconds = bench::Seconds([&] { finished = holder->patch->RunUpdate(version, lVersion); });
        holder->Unload();
        // Cleared, so the next round's check has to load the module again before the test above
        // passes.
        record_.liveUpdate = nullptr;
        // The update counts only if version.ini now names 1.0.1.
        const bool installed = ReadText(game_ / "version.ini").find("Version=1.0.1") != std::string::npos;
        if (!finished || record_.needUpdate || !installed) {
            std::fprintf(stderr, "the update did not finish:\n%s\n", ReadText(game_ / "run.log").c_str());
            return -1;
        }
        return seconds;
    }

private:
    fs::path game_;
    NoServices services_;
    update::DriverActions actions_;
    LauncherFrameWnd record_;
    DuiLib::CControlUI version_, progressText_, enterGame_;
    DuiLib::CProgressUI progressBar_;
};

struct Times {
    std::vector<double> reference, ours;
};

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv)
{
    // Arguments are total megabytes, files, rounds and work directory; 500 MB is 524288000 bytes.
    const std::uint64_t totalBytes = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 500) << 20;
    const std::uint32_t files = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 3000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const fs::path dir = bench::WorkDir(argc, argv, 4, "update_bench");
    const fs::path oldTree = dir / "trees/1.0.0", newTree = dir / "trees/1.0.1";
    const fs::path www = dir / "www", packages = www / "packages";
    fs::create_directories(packages);

    std::printf("making the trees and the repository (not timed)...\n");
    std::fflush(stdout);
    // The chain stops at the first failing step: the trees, the package from old to new, the key
    // pair, the manifest for 1.0.1, and the signature.
    if (!bench::MakeUpdateTrees(oldTree, newTree, files, totalBytes) ||
        !Tool({"package", oldTree.native(), newTree.native(), (packages / "1.0.0_1.0.1.upd").native()}) ||
        !Tool({"keygen", (dir / "private.pem").native(), (dir / "public.pem").native()}) ||
        !Tool({"manifest", packages.native(), (www / "update.xml").native(), "--version", "1.0.1", "--lversion",
               "1", "--lversion-installed"}) ||
        !Tool({"sign", (dir / "private.pem").native(), (www / "update.xml").native()})) {
        std::fprintf(stderr, "cannot make the repository in %s\n", dir.c_str());
        return 1;
    }
    const fs::path package = packages / "1.0.0_1.0.1.upd";
    std::printf("package: %u files, %.0f MB of files, a pack patch; %.0f MB to download; %d rounds\n", files,
                totalBytes / 1048576.0, fs::file_size(package) / 1048576.0, rounds);

    // nginx serves www, so update.xml and packages/ are reachable under its url.
    testutil::NginxServer nginx(www.native() + "/");
    if (!nginx.running()) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    const fs::path game = dir / "game", ref = dir / "reference";
    // The game directory holds the old installation before the Launcher points its program
    // directory and log at it.
    ResetInstallation(game, oldTree, dir / "public.pem");
    Launcher launcher(game, nginx.url("/update.xml"));
    // syncfs writes back the whole filesystem that holds dir; if the open fails, settle does
    // nothing.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto settle = [&] {
        if (dirFd >= 0) ::syncfs(dirFd);
    };

    auto runReference = [&]() -> double {
        fs::remove_all(ref);
        fs::create_directories(ref / "game");
        // The reference starts from its own copy of the old tree; copying and settling are not
        // timed.
        fs::copy(oldTree, ref / "game", fs::copy_options::recursive);
        settle();
        const std::string out = (ref / "package.upd").native(), unpacked = (ref / "unpacked").native();
        double total = 0;
        // Only the three commands are timed, each one separately, and their sum is the reference's
        // time; any failing step gives -1. cp -a of unpacked/. copies the unpacked contents into
        // the game copy.
        for (const std::vector<std::string>& step :
             {std::vector<std::string>{"curl", "-s", "-f", "-o", out, nginx.url("/packages/1.0.0_1.0.1.upd")},
              std::vector<std::string>{"unzip", "-q", "-o", out, "-d", unpacked},
              std::vector<std::string>{"cp", "-a", unpacked + "/.", (ref / "game").native()}}) {
            const double seconds = bench::RunTimed(step);
            if (seconds < 0) return -1;
            total += seconds;
        }
        fs::remove_all(ref);
        return total;
    };
    bool checked = false;
    auto runOurs = [&]() -> double {
        ResetInstallation(game, oldTree, dir / "public.pem");
        settle();
        // Reset and settle happen before Update starts its clock, so neither is timed.
        const double seconds = launcher.Update();
        // The first update is checked against the new tree, untimed.
        if (!checked && seconds >= 0 && !Holds(game, newTree)) return -1;
        // Set after the first run. A failed first run returns a negative time, which ends the
        // benchmark in main.
        checked = true;
        // The old tree goes back at once, so the updated files do not stay on disk through the
        // other side's run.
        ResetInstallation(game, oldTree, dir / "public.pem");
        return seconds;
    };

    Times times;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so that neither always meets the
        // page cache or the disk as the other left them.
        double reference = 0, ours = 0;
        // Even rounds run the reference first.
        if (round % 2 == 0) {
            reference = runReference();
            ours = runOurs();
        } else {
            ours = runOurs();
            reference = runReference();
        }
        // A failure on either side ends the benchmark with 1.
        if (reference < 0 || ours < 0) return 1;
        times.reference.push_back(reference);
        times.ours.push_back(ours);
        std::printf("round %d (%s first): curl+unzip+cp %.3f s, launcher %.3f s\n", round + 1,
                    round % 2 == 0 ? "reference" : "launcher", reference, ours);
        std::fflush(stdout);
    }
    if (dirFd >= 0) ::close(dirFd);
    // run.log gathers the launcher's log from all rounds, since ResetInstallation keeps it.
    const std::string log = ReadText(game / "run.log");
    if (!log.empty()) std::printf("run.log:\n%s", log.c_str());

    std::printf("curl+unzip+cp: min %.3f s, median %.3f s\n", Minimum(times.reference), bench::Median(times.reference));
    std::printf("launcher:      min %.3f s, median %.3f s\n", Minimum(times.ours), bench::Median(times.ours));
    // Ratios of the minima and of the medians; the goal is printed, not checked.
    std::printf("ratio launcher/reference: min %.2fx, median %.2fx (goal at most 1.3x)\n",
                Minimum(times.ours) / Minimum(times.reference),
                bench::Median(times.ours) / bench::Median(times.reference));
    // The whole work directory goes: trees, repository and both installations.
    fs::remove_all(dir);
    return 0;
}
