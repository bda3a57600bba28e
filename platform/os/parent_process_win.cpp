#include "parent_process.h"

#include "text_conv.h"
#include "windows_handle.h"

#include <windows.h>
#include <tlhelp32.h>

namespace os {
namespace {

// The parent's id as the tool-help snapshot records it for this process;
// 0 when unknown. The parent may have ended since, and its id may name a
// newer process by now.
DWORD RecordedParentId()
{
    const WinHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    return 0;
}

bool CreationTime(HANDLE process, ULARGE_INTEGER& out)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return false;
    out.LowPart = created.dwLowDateTime;
    out.HighPart = created.dwHighDateTime;
    return true;
}

std::string ImagePath(HANDLE process)
{
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
    path.resize(size);
    return ToUtf8(path);
}

}  // namespace

struct ParentProcess::State {
    DWORD id = 0;
    WinHandle process;
    std::string executable;
};

ParentProcess::ParentProcess() : state_(std::make_unique<State>())
{
    const DWORD id = RecordedParentId();
    if (id == 0) return;
    WinHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process) return;
    // A process created after this one cannot have started it: the parent
    // has ended and its id was given to another.
    ULARGE_INTEGER parentStart{}, selfStart{};
    if (!CreationTime(process.Get(), parentStart) || !CreationTime(GetCurrentProcess(), selfStart) ||
        parentStart.QuadPart > selfStart.QuadPart)
        return;
    // The handle keeps the id from being reused while it is held.
    if (WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) return;
    state_->id = id;
    state_->executable = ImagePath(process.Get());
    state_->process = std::move(process);
}

ParentProcess::~ParentProcess() = default;

int ParentProcess::Id() const { return static_cast<int>(state_->id); }

const std::string& ParentProcess::ExecutablePath() const { return state_->executable; }

bool ParentProcess::WaitForEnd(unsigned timeoutMs) const
{
    return !state_->process || WaitForSingleObject(state_->process.Get(), timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace os
