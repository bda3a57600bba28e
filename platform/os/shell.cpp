#include "shell.h"

#include "spawn_handles.h"
#include "text_conv.h"
#include "unique_fd.h"

#include <cerrno>
#include <cwctype>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace os {

namespace {

bool IsWindowsExecutable(const std::string& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char magic[2] = {};
    return fd && ::read(fd.Get(), magic, sizeof magic) == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// Spawns argv[0] (searched on the PATH when search is set) with standard
// input and output on /dev/null, in a session of its own and with nothing
// else of the launcher's (see spawn_handles.h), and reaps it on a thread of
// its own so that it never lingers as a zombie while the launcher runs.
bool SpawnDetached(const std::vector<std::string>& args, bool search, bool handOverInstanceLock)
{
    SpawnFileActions actions;
    if (handOverInstanceLock) AddInstanceLockHandOver(actions);
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0);
    actions.CloseFrom(handOverInstanceLock ? kHandedLockFd + 1 : 3);
    SpawnAttributes attributes(POSIX_SPAWN_SETSID);

    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = search ? posix_spawnp(&pid, argv[0], actions.Get(), attributes.Get(), argv.data(), environ)
                          : posix_spawn(&pid, argv[0], actions.Get(), attributes.Get(), argv.data(), environ);
    if (rc != 0) return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

std::vector<std::wstring> SplitParameters(const std::wstring& parameters)
{
    std::vector<std::wstring> args;
    std::wstring current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < parameters.size();) {
        const wchar_t c = parameters[i];
        if (!quoted && (c == L' ' || c == L'\t')) {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == L'\\') {
            std::size_t backslashes = 0;
            while (i < parameters.size() && parameters[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < parameters.size() && parameters[i] == L'"') {
                current.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    current += L'"';
                    ++i;
                }
            } else {
                current.append(backslashes, L'\\');
            }
            continue;
        }
        if (c == L'"') {
            quoted = !quoted;
        } else {
            current += c;
        }
        ++i;
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

bool StartProgram(const std::wstring& program, const std::wstring& parameters, bool handOverInstanceLock)
{
    const std::string path = NativePath(program);
    if (::access(path.c_str(), F_OK) != 0) return false;
    std::vector<std::string> args;
    const bool windows = IsWindowsExecutable(path);
    if (windows) args.push_back("wine");
    args.push_back(path);
    for (const std::wstring& arg : SplitParameters(parameters)) args.push_back(ToUtf8(arg));
    return SpawnDetached(args, windows, handOverInstanceLock);
}

bool IsWebAddress(const std::wstring& url)
{
    std::wstring scheme;
    for (wchar_t c : url) {
        if (c == L':') break;
        scheme += static_cast<wchar_t>(std::towlower(c));
    }
    if (scheme != L"http" && scheme != L"https") return false;
    if (url.compare(scheme.size(), 3, L"://") != 0 || url.size() == scheme.size() + 3) return false;
    for (wchar_t c : url) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool OpenWebAddress(const std::wstring& url)
{
    if (!IsWebAddress(url)) return false;
    return SpawnDetached({"xdg-open", ToUtf8(url)}, true, false);
}

}  // namespace os
