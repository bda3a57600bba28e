// launcherupdate.exe: the self-update program. Started by the launcher with
// the parameter text of self_update_params.h, it waits for the launcher to
// end, completes or undoes an installation of its own that a crash cut
// short, installs the new files into the launcher's directory, starts the
// launcher again and ends.
#include "install_tree.h"
#include "launcher_process.h"
#include "self_update_params.h"
#include "updater_log.h"

#include "platform/os/text_conv.h"
#include "platform/os/tree_root.h"

#include <unistd.h>

#include <string>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitInstallFailed = 1;
constexpr int kExitBadParameters = 2;

constexpr const char* kLogFile = "launcherupdate.log";
// Started again when the program that started us is not the launcher.
constexpr const char* kLauncherFile = "launcher";
constexpr int kWaitForLauncherMs = 30000;

// The parameter text is one argument; a splitter that cut it at blanks
// leaves several, which are joined again.
std::string ParameterText(int argc, char** argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    const pid_t starter = getppid();
    const std::string starterProgram = selfupdate::ExecutableOf(starter);
    selfupdate::UpdaterLog log;

    std::wstring sourceWide, targetWide;
    const std::string text = ParameterText(argc, argv);
    if (!selfupdate::ParseParameters(os::FromUtf8(text), sourceWide, targetWide)) {
        log.Write("refused: parameter text is not '\"<source dir>*<launcher dir>': " + text);
        return kExitBadParameters;
    }
    const std::string source = os::ToUtf8(sourceWide);
    const std::string target = os::ToUtf8(targetWide);
    if (access(target.c_str(), F_OK) == 0 && !log.Open(target + kLogFile))
        log.Write("cannot write " + target + kLogFile);
    std::string error;
    if (!selfupdate::CheckDirectories(source, target, error)) {
        log.Write("refused: " + error);
        return kExitBadParameters;
    }
    log.Write("installing " + source + " into " + target);

    // Only a program of the launcher's directory is taken for the launcher.
    std::string launcher = target + kLauncherFile;
    if (!starterProgram.empty() && starterProgram.rfind(target, 0) == 0 &&
        starterProgram.find('/', target.size()) == std::string::npos)
        launcher = starterProgram;
    if (!selfupdate::WaitForLauncherExit(starter, launcher, kWaitForLauncherMs))
        log.Write("launcher still running after " + std::to_string(kWaitForLauncherMs / 1000) +
                  " s; installing anyway");

    // An installation that a crash cut short is dealt with before this one,
    // once the launcher (which would recover it too) has ended.
    os::TreeRoot root;
    bool installed = root.Open(target) && selfupdate::RecoverInstallation(root, log) &&
                     selfupdate::InstallTree(source, root, log);
    log.Write(installed ? "all files installed" : "the new files were not installed");
    // A kill leaves the package for the launcher's next start to offer
    // again; a failure that may well last (a full disk, a file where the
    // installation has a directory) must not restart that cycle.
    if (!installed) selfupdate::DiscardPackage(source, root, log);

    if (selfupdate::StartDetached(launcher, target, error))
        log.Write("started " + launcher);
    else
        log.Write("cannot start " + launcher + ": " + error);
    return installed ? kExitOk : kExitInstallFailed;
}
