#include "launcher_process.h"

#include "utf8_path.h"

#include "platform/os/child_process.h"
#include "platform/os/entry_status.h"
#include "platform/os/process_list.h"
#include "platform/os/text_conv.h"

#include <chrono>
#include <thread>

namespace selfupdate {
namespace {

bool IdentityOf(const std::filesystem::path& path, os::FileIdentity& out)
{
    os::EntryStatus st;
    if (!os::PathStatus(path.native(), st, true)) return false;
    out = st.identity;
    return true;
}

// A process runs the program when its executable has the program's path
// or is the same file under another spelling of it (case, separators, a
// link on the way).
bool AnyProcessRuns(const std::string& program)
{
    os::FileIdentity wanted;
    const bool known = IdentityOf(Utf8Path(program), wanted);
    const int self = os::CurrentProcessId();
    bool found = false;
    os::ForEachProcessId([&](int pid) {
        if (found || pid == self) return;
        const std::string path = os::ExecutablePath(pid);
        os::FileIdentity identity;
        found = !path.empty() && (path == program || (known && IdentityOf(Utf8Path(path), identity) && identity == wanted));
    });
    return found;
}

}  // namespace

bool IsDirectlyIn(const std::string& program, const std::string& dir)
{
    os::FileIdentity programDir, wanted;
    return !program.empty() && IdentityOf(Utf8Path(program).parent_path(), programDir) &&
           IdentityOf(Utf8Path(dir), wanted) && programDir == wanted;
}

bool WaitForLauncherExit(const os::ParentProcess& starter, const std::string& launcherPath, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!starter.WaitForEnd(static_cast<unsigned>(timeoutMs))) return false;
    for (;;) {
        if (launcherPath.empty() || !AnyProcessRuns(launcherPath)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool StartDetached(const std::string& program, const std::string& workDir, std::string& error)
{
    // Nothing of this program's (a lock, a log, a signal state that the
    // program that started it left) reaches the launcher.
    return os::StartDetached(os::FromUtf8(program), os::FromUtf8(workDir), error);
}

}  // namespace selfupdate
