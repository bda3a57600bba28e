#include "nginx_server.h"

#include "socket_traps.h"

#include "platform/os/text_conv.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace testutil {
namespace {

// Starting and stopping wait this long at most for the port to change.
constexpr auto kPortTimeout = std::chrono::seconds(60);

// The build machine's name of a file, as Wine converts it.
std::string UnixPath(const std::string& windowsPath)
{
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* converted = convert(os::FromUtf8(windowsPath).c_str());
    if (!converted) return {};
    std::string path(converted);
    HeapFree(GetProcessHeap(), 0, converted);
    return path;
}

// Starts a program of the build machine by its path on drive Z:. Wine
// gives no handle to wait on for such a process: callers wait for what it
// does (a port that opens or closes).
bool StartBuildMachineProgram(const std::string& unixProgram, const std::vector<std::string>& args)
{
    std::wstring command = L"Z:" + os::FromUtf8(unixProgram);
    for (wchar_t& c : command) {
        if (c == L'/') c = L'\\';
    }
    // No argument holds a quote.
    for (const std::string& arg : args) command += L" \"" + os::FromUtf8(arg) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool AwaitPort(int port, bool accepting)
{
    const auto deadline = std::chrono::steady_clock::now() + kPortTimeout;
    while (Accepts(port) != accepting) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

std::string WithoutTrailingSlash(std::string path)
{
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

NginxServer::NginxServer(const std::string& root, const std::string& serverDirectives)
{
    const std::string unixDir = UnixPath(WithoutTrailingSlash(dir_.path()));
    const std::string unixRoot = UnixPath(WithoutTrailingSlash(root));
    if (unixDir.empty() || unixRoot.empty()) return;
    unixDir_ = unixDir + "/";
    port_ = ClosedPort();
    // "user root" is only a warning for an nginx that is not started as
    // root; one that is needs it to read the test's files.
    WriteConfiguration(unixDir_, unixRoot, serverDirectives, true);
    running_ = StartBuildMachineProgram("/usr/sbin/nginx", Arguments(unixDir_, "daemon off; master_process off;")) &&
               AwaitPort(port_, true);
}

NginxServer::~NginxServer()
{
    if (unixDir_.empty()) return;
    std::vector<std::string> args = Arguments(unixDir_, "");
    args.insert(args.end(), {"-s", "stop"});
    if (StartBuildMachineProgram("/usr/sbin/nginx", args)) AwaitPort(port_, false);
}

}  // namespace testutil
