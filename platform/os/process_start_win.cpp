/*
 * Starts child processes that inherit only the handles meant for them. StartProcess gathers the
 * standard handles and an inheritable duplicate of the held instance lock, then drops repeated
 * handles. It limits inheritance to them with a PROC_THREAD_ATTRIBUTE_HANDLE_LIST made by
 * InheritOnly. EnvironmentWith builds the child's environment and passes the duplicate's value in
 * kHandedLockVariable.
 */
#include "process_start_win.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <vector>

namespace os {
namespace {

// The list lives in a char array sized by InitializeProcThreadAttributeList. It is therefore
// released with delete[] after DeleteProcThreadAttributeList.
struct AttributeListDeleter {
    void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const
    {
        DeleteProcThreadAttributeList(list);
        delete[] reinterpret_cast<char*>(list);
    }
};
using AttributeList = std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, AttributeListDeleter>;

// A list that lets the child inherit exactly handles (which must be
// inheritable themselves); null when it cannot be made.
AttributeList InheritOnly(std::vector<HANDLE>& handles)
{
    SIZE_T size = 0;
    // This call fails as expected and only reports the size needed for a list of one attribute.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    auto* memory = new char[size];
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory);
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
        delete[] memory;
        return nullptr;
    }
    // From here on the deleter owns the list, so the failing return below frees it as well.
    AttributeList owned(list);
    // The list refers to the handles' storage, so handles must stay unchanged until CreateProcessW
    // has run.
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
        return nullptr;
    }
    return owned;
}

// This process's environment without kHandedLockVariable, with it set to
// value when value is not empty: a double-NUL-terminated block.
std::wstring EnvironmentWith(const std::wstring& value)
{
    std::wstring block;
    const std::wstring prefix = std::wstring(kHandedLockVariable) + L"=";
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1) {
            // Names compare case-insensitively, as Windows variable names do, so an inherited
            // variable of any case is dropped rather than passed on twice.
            if (_wcsnicmp(entry, prefix.c_str(), prefix.size()) == 0) continue;
            block.append(entry).push_back(L'\0');
        }
        FreeEnvironmentStringsW(strings);
    }
    if (!value.empty()) block.append(prefix + value).push_back(L'\0');
    // Each entry ends in its own NUL, and this extra NUL ends the block, as in "A=1\0B=2\0\0".
    block.push_back(L'\0');
    return block;
}

}  // namespace

WinHandle OpenNulDevice(bool forWriting)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return WinHandle(CreateFileW(L"NUL", forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr));
}

bool StartProcess(const ProcessStart& start, WinHandle* process, DWORD& error)
{
    std::vector<HANDLE> inherited;
    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    if (start.input || start.output || start.error) {
        info.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        info.StartupInfo.hStdInput = start.input;
        info.StartupInfo.hStdOutput = start.output;
        info.StartupInfo.hStdError = start.error;
        for (HANDLE handle : {start.input, start.output, start.error}) {
            if (handle) inherited.push_back(handle);
        }
    }
    // The lock is handed over as an inheritable duplicate, so that the
    // launcher's own handle stays out of every other child.
    WinHandle lock;
    std::wstring lockValue;
    if (start.handOverInstanceLock && HeldInstanceLock()) {
        HANDLE copy = nullptr;
        // Passing TRUE makes only the copy inheritable. The launcher's own lock handle keeps its
        // inheritance setting.
        if (DuplicateHandle(GetCurrentProcess(), HeldInstanceLock(), GetCurrentProcess(), &copy, 0, TRUE,
                            DUPLICATE_SAME_ACCESS)) {
            lock.Reset(copy);
            inherited.push_back(copy);
            // The handle value goes to the child as decimal text; an inherited handle has the same
            // value in the child.
            lockValue = std::to_wstring(reinterpret_cast<std::uintptr_t>(copy));
        }
    }
    AttributeList list;
    DWORD flags = start.flags | CREATE_UNICODE_ENVIRONMENT;
    if (!inherited.empty()) {
        // Duplicates in the list are refused by the call.
        std::sort(inherited.begin(), inherited.end());
        inherited.erase(std::unique(inherited.begin(), inherited.end()), inherited.end());
        list = InheritOnly(inherited);
        if (!list) {
            error = GetLastError();
            return false;
        }
        info.lpAttributeList = list.get();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    std::wstring environment = EnvironmentWith(lockValue);
    std::wstring commandLine = start.commandLine;
    PROCESS_INFORMATION started{};
    // bInheritHandles must be TRUE for the list to apply. With no handles to pass it is FALSE, so
    // the child inherits nothing.
    if (!CreateProcessW(start.program.c_str(), commandLine.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE,
                        flags, environment.data(), start.workDir, &info.StartupInfo, &started)) {
        error = GetLastError();
        return false;
    }
    // Only the process handle is kept, and only for a caller that passed process.
    CloseHandle(started.hThread);
    WinHandle child(started.hProcess);
    if (process) *process = std::move(child);
    error = 0;
    return true;
}

}  // namespace os
