/*
 * Lists running processes from /proc. Each all-digit entry there is a process id, and its exe link
 * and cmdline file give the names in its ProcessInfo.
 */
#include "process_list.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace os {
namespace {

std::string BaseName(const std::string& path)
{
    // Either separator counts, so C:\app\x.exe gives x.exe. A path ending in a separator gives the
    // empty name.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExeName(const std::string& procDir)
{
    char buffer[4096];
    // readlink adds no NUL, so n is the text's length. A process that cannot be inspected gives n
    // < 0 and the empty name.
    const ssize_t n = readlink((procDir + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string target(buffer, static_cast<std::size_t>(n));
    // A program whose file was replaced while it runs still counts by name.
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
        target.resize(target.size() - deleted.size());
    }
    return BaseName(target);
}

std::string Argv0Name(const std::string& procDir)
{
    std::ifstream cmdline(procDir + "/cmdline", std::ios::binary);
    std::string argv0;
    // cmdline holds the arguments separated by NULs, so reading to the first NUL gives argv[0].
    std::getline(cmdline, argv0, '\0');
    return BaseName(argv0);
}

}  // namespace

bool ListProcesses(std::vector<ProcessInfo>& out)
{
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) return false;
    out.clear();
    while (const dirent* entry = readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Skips ".", ".." and "self": strtol either gives 0 or stops at a character that is not a
        // digit.
        if (pid <= 0 || *end != '\0') continue;
        const std::string dir = std::string("/proc/") + entry->d_name;
        out.push_back(ProcessInfo{static_cast<int>(pid), ExeName(dir), Argv0Name(dir)});
    }
    return true;
}

bool TerminateProcess(int pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

int CurrentProcessId() { return static_cast<int>(getpid()); }

// EPERM means the process exists but may not be signalled.
bool ProcessExists(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace os
