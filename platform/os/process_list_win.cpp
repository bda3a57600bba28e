// Processes through the tool-help snapshot.
#include "process_list.h"

#include "text_conv.h"
#include "windows_handle.h"

#include <windows.h>
#include <tlhelp32.h>

namespace os {
namespace {

// Calls visit with every entry of a process snapshot; false when no
// snapshot can be taken.
template <typename Visit>
bool ForEachProcessEntry(Visit visit)
{
    // TH32CS_SNAPPROCESS with id 0 records every process at one moment; processes started later
    // are not in it.
    const WinHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW needs dwSize set. If it fails, the loop never runs, but the call still
    // returns true.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        visit(entry);
    }
    return true;
}

std::string ExePathOf(DWORD pid)
{
    // PROCESS_QUERY_LIMITED_INFORMATION is enough for QueryFullProcessImageNameW. A process that
    // refuses it gives the empty path.
    const WinHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    // 32768 characters covers the longest path Windows allows. On return, size holds the
    // characters written without the NUL.
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process.Get(), 0, path.data(), &size)) return {};
    path.resize(size);
    return ToUtf8(path);
}

// The modules of one process, by volume and file index.
void AddModuleFiles(DWORD pid, std::set<FileId>& out)
{
    // TH32CS_SNAPMODULE32 adds the 32-bit modules of a WOW64 process. A process whose snapshot
    // cannot be taken adds nothing.
    const WinHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid));
    if (!snapshot) return;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot.Get(), &module); more; more = Module32NextW(snapshot.Get(), &module)) {
        // FILE_READ_ATTRIBUTES with every share mode lets even a module that is in use be opened,
        // only to read its identity.
        const WinHandle file(CreateFileW(module.szExePath, FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!file || !GetFileInformationByHandle(file.Get(), &info)) continue;
        // The volume serial is paired with the 64-bit file index joined from its halves; for
        // example, high 1 and low 5 give 0x100000005.
        out.emplace(info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
    }
}

}  // namespace

bool ForEachProcessId(const std::function<void(int pid)>& visit)
{
    return ForEachProcessEntry([&](const PROCESSENTRY32W& entry) { visit(static_cast<int>(entry.th32ProcessID)); });
}

bool ListProcesses(std::vector<ProcessInfo>& out)
{
    out.clear();
    return ForEachProcessEntry([&](const PROCESSENTRY32W& entry) {
        const std::string name = ToUtf8(entry.szExeFile);
        // The snapshot has one name, so it fills both exeName and argv0Name.
        out.push_back(ProcessInfo{static_cast<int>(entry.th32ProcessID), name, name, ExePathOf(entry.th32ProcessID)});
    });
}

std::string ExecutablePath(int pid) { return pid > 0 ? ExePathOf(static_cast<DWORD>(pid)) : std::string(); }

bool TerminateProcess(int pid)
{
    if (pid <= 0) return false;
    const WinHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)));
    // Exit code 1 is what the ended process reports.
    return process && ::TerminateProcess(process.Get(), 1);
}

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool ProcessExists(int pid)
{
    if (pid <= 0) return false;
    const WinHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    // A process of another account may refuse to be opened and still run.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    // An ended process lives on as an object while handles to it are open.
    return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

std::set<FileId> FilesInUse()
{
    std::set<FileId> files;
    // Each process gets its own module snapshot, taken after the process snapshot the walk uses.
    ForEachProcessId([&](int pid) { AddModuleFiles(static_cast<DWORD>(pid), files); });
    return files;
}

}  // namespace os
