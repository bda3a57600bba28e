// launcherupdate.exe: the self-update program. Started by the launcher with
// the parameter text of self_update_params.h and the installation lock, it
// waits for the launcher to end, completes or undoes an installation of its
// own that a crash cut short, installs the new files into the launcher's
// directory, starts the launcher again and ends.
#include "failure_record.h"
#include "install_tree.h"
#include "launcher_process.h"
#include "self_update_params.h"
#include "updater_log.h"
#include "utf8_path.h"

#include "platform/os/command_line.h"
#include "platform/os/parent_process.h"
#include "platform/os/single_instance.h"
#include "platform/os/text_conv.h"
#include "platform/os/tree_root.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitInstallFailed = 1;
constexpr int kExitBadParameters = 2;
constexpr int kExitLauncherStillRuns = 3;

constexpr const char* kLogFile = "launcherupdate.log";
// Started again when the program that started us is not the launcher.
#ifdef _WIN32
constexpr const char* kLauncherFile = "launcher.exe";
#else
constexpr const char* kLauncherFile = "launcher";
#endif
constexpr int kWaitForLauncherMs = 30000;

// The parameter text is one argument; a splitter that cut it at blanks
// leaves several, which are joined again.
std::wstring ParameterText(int argc, char** argv)
{
    const std::vector<std::wstring> arguments = os::CommandLineArguments(argc, argv);
    std::wstring text;
    for (std::size_t i = 0; i < arguments.size(); ++i) text += (i ? L" " : L"") + arguments[i];
    return text;
}

// Waits for the launcher to end and takes the installation lock, both
// within one bound. False when the launcher, or another one started
// meanwhile, still runs then: nothing of it may be replaced.
bool AwaitLauncherEnd(const os::ParentProcess& starter, const std::string& launcher, const std::wstring& target,
                      os::InstanceLock& installation, selfupdate::UpdaterLog& log)
{
    const auto start = std::chrono::steady_clock::now();
    if (!selfupdate::WaitForLauncherExit(starter, launcher, kWaitForLauncherMs)) {
        log.Write("the launcher " + launcher + " still runs after " + std::to_string(kWaitForLauncherMs / 1000) +
                  " s; nothing was installed, so that no file of a running launcher is replaced");
        return false;
    }
    if (installation.Held()) return true;
    // Started by a launcher that hands no lock over: taken once free.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const unsigned left = static_cast<unsigned>(std::max<long long>(0, kWaitForLauncherMs - waited.count()));
    switch (installation.AcquireWaiting(target, left)) {
    case os::InstanceLockResult::kAcquired: return true;
    case os::InstanceLockResult::kHeldElsewhere:
        log.Write("another launcher holds the installation " + os::ToUtf8(target) + "; nothing was installed");
        return false;
    case os::InstanceLockResult::kFailed: break;
    }
    log.Write("the installation cannot be locked; installing without the lock");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const os::ParentProcess starter;
    selfupdate::UpdaterLog log;

    std::wstring sourceWide, targetWide;
    const std::wstring text = ParameterText(argc, argv);
    if (!selfupdate::ParseParameters(text, sourceWide, targetWide)) {
        log.Write("refused: parameter text is not '\"<source dir>*<launcher dir>': " + os::ToUtf8(text));
        return kExitBadParameters;
    }
    const std::string source = os::ToUtf8(sourceWide);
    const std::string target = os::ToUtf8(targetWide);
    // Held from the start: the log and every file installed are opened
    // through it. A launcher directory that is missing gets neither a log
    // nor a launcher started.
    os::TreeRoot root;
    if (root.Open(os::NativePath(targetWide)) && !log.Open(root.Dir(), kLogFile))
        log.Write("cannot write " + target + kLogFile);
    // Held from here until the launcher is started again: a launcher
    // started meanwhile ends without touching the installation.
    os::InstanceLock installation;
    installation.TakeOverHanded(targetWide);

    // Only a program of the launcher's directory is taken for the launcher.
    std::string launcher = target + kLauncherFile;
    if (selfupdate::IsDirectlyIn(starter.ExecutablePath(), target)) launcher = starter.ExecutablePath();

    int exitCode = kExitOk;
    std::string error;
    if (!selfupdate::CheckDirectories(source, target, error)) {
        log.Write("refused: " + error);
        // The launcher that started us ends; it is started again once it
        // has, so that the player is not left without one.
        selfupdate::WaitForLauncherExit(starter, launcher, kWaitForLauncherMs);
        exitCode = kExitBadParameters;
    } else if (!AwaitLauncherEnd(starter, launcher, targetWide, installation, log)) {
        exitCode = kExitLauncherStillRuns;
    } else {
        // An installation that a crash cut short is dealt with before this
        // one, once the launcher (which would recover it too) has ended.
        const bool installed = root.IsOpen() && selfupdate::RecoverInstallation(root, log) &&
                               selfupdate::InstallTree(source, root, log);
        log.Write(installed ? "all files installed" : "the new files were not installed");
        if (installed) {
            selfupdate::ClearFailureRecord(root, log);
        } else {
            // A kill leaves the package for the launcher's next start to
            // offer again; a failure that may well last (a full disk, a file
            // where the installation has a directory) must not restart that
            // cycle: the launcher does not hand this launcher package over
            // again.
            selfupdate::RecordFailure(source, root, log);
            selfupdate::DiscardPackage(source, root, log);
            exitCode = kExitInstallFailed;
        }
    }

    // The launcher started now takes the lock itself.
    installation.Release();
    if (!root.IsOpen()) return exitCode;
    if (selfupdate::StartDetached(launcher, target, error))
        log.Write("started " + launcher);
    else
        log.Write("cannot start " + launcher + ": " + error);
    return exitCode;
}
