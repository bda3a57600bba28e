/*
 * Reads process information from /proc on Linux. ForEachProcessId walks the numeric entries of
 * /proc, and ListProcesses and FilesInUse build on it. ExecutablePath reads a single /proc/PID
 * directory. FilesInUse gathers (device, inode) pairs from every readable memory map, plus the
 * regular files behind this process's own descriptors. A file can then be looked up by its stat
 * identity.
 */
#include "process_list.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace os {
namespace {

using Dir = std::unique_ptr<DIR, int (*)(DIR*)>;

std::string BaseName(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExePathIn(const std::string& procDir)
{
    char buffer[4096];
    const ssize_t n = readlink((procDir + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string target(buffer, static_cast<std::size_t>(n));
    // The kernel appends " (deleted)" to the exe link when the executable's file was removed or
    // replaced. Cutting it off leaves the path the process was started from.
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
        target.resize(target.size() - deleted.size());
    }
    return target;
}

std::string Argv0Name(const std::string& procDir)
{
    std::ifstream cmdline(procDir + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    return BaseName(argv0);
}

// The files named by one process's memory map ("start-end perms offset
// major:minor inode path"); anonymous mappings have inode 0.
void AddMappedFiles(int pid, std::set<FileId>& out)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> maps(
        std::fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "re"), std::fclose);
    if (!maps) return;
    char line[4096];
    while (std::fgets(line, sizeof line, maps.get())) {
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // The first three fields (address, permissions, offset) are skipped. The device is hex:
        // "08:01 1234567" gives major 8, minor 1 and inode 1234567. Inode 0 marks anonymous memory
        // and is left out.
        if (std::sscanf(line, "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) == 3 && inode != 0) {
            // makedev builds the dev_t that stat reports in st_dev, so these pairs match those of
            // AddOwnOpenFiles and of the callers' stat results.
            out.emplace(makedev(major, minor), static_cast<ino_t>(inode));
        }
        // A line longer than the buffer (a very long path) continues in the
        // next read, which does not parse as a mapping.
    }
}

void AddOwnOpenFiles(std::set<FileId>& out)
{
    Dir fds(opendir("/proc/self/fd"), closedir);
    if (!fds) return;
    while (const dirent* entry = readdir(fds.get())) {
        struct stat st {};
        if (entry->d_name[0] == '.') continue;
        // stat follows the descriptor's link to the file itself. Sockets, pipes and directories
        // fail S_ISREG and are left out.
        if (::stat((std::string("/proc/self/fd/") + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            out.emplace(st.st_dev, st.st_ino);
        }
    }
}

}  // namespace

bool ForEachProcessId(const std::function<void(int pid)>& visit)
{
    Dir proc(opendir("/proc"), closedir);
    if (!proc) return false;
    while (const dirent* entry = readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0') visit(static_cast<int>(pid));
    }
    return true;
}

bool ListProcesses(std::vector<ProcessInfo>& out)
{
    out.clear();
    return ForEachProcessId([&](int pid) {
        const std::string dir = "/proc/" + std::to_string(pid);
        const std::string exePath = ExePathIn(dir);
        out.push_back(ProcessInfo{pid, BaseName(exePath), Argv0Name(dir), exePath});
    });
}

std::string ExecutablePath(int pid) { return ExePathIn("/proc/" + std::to_string(pid)); }

bool TerminateProcess(int pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

int CurrentProcessId() { return static_cast<int>(getpid()); }

bool ProcessExists(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

std::set<FileId> FilesInUse()
{
    std::set<FileId> files;
    // A process that ends during the walk, or whose map cannot be opened, adds nothing.
    ForEachProcessId([&](int pid) { AddMappedFiles(pid, files); });
    AddOwnOpenFiles(files);
    return files;
}

}  // namespace os
