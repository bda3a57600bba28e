// The installation lock on Windows: "launcher.lock" in the program
// directory, opened so that no other launcher can open it too (a share mode
// without write), and deleted by the system once its last handle closes,
// so that a killed launcher leaves nothing behind. The share mode belongs
// to the open file, so an inherited copy keeps the installation locked
// after its starter ends. Front requests are a named event of the
// session, named after the directory's volume and file index, so that
// every path to one installation meets the same launcher.
#include "single_instance.h"

#include "process_start_win.h"
#include "windows_handle.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace os {
namespace {

constexpr wchar_t kLockFile[] = L"launcher.lock";

std::atomic<HANDLE> heldLock{nullptr};

std::wstring LockPath(const std::wstring& programDir)
{
    std::wstring path = programDir;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + kLockFile;
}

bool SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

// Opens path for its identity only: no data access, so no share mode
// stands in the way.
WinHandle OpenForIdentity(const std::wstring& path)
{
    return WinHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The name of the front request event of the installation in programDir;
// empty when the directory cannot be opened.
std::wstring FrontEventName(const std::wstring& programDir)
{
    const WinHandle directory = OpenForIdentity(programDir);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!directory || !GetFileInformationByHandle(directory.Get(), &info)) return {};
    wchar_t name[96];
    swprintf(name, 96, L"Local\\launcher-front-%08lx-%08lx%08lx", info.dwVolumeSerialNumber, info.nFileIndexHigh,
             info.nFileIndexLow);
    return name;
}

}  // namespace

HANDLE HeldInstanceLock() { return heldLock.load(); }

struct InstanceLock::State {
    WinHandle lock;
    std::wstring programDir;
    WinHandle stop;
    std::thread listener;

    void Adopt(WinHandle handle, const std::wstring& dir)
    {
        lock = std::move(handle);
        programDir = dir;
        heldLock = lock.Get();
    }
};

InstanceLock::InstanceLock() : state_(std::make_unique<State>()) {}

InstanceLock::~InstanceLock() { Release(); }

InstanceLockResult InstanceLock::Acquire(const std::wstring& programDir)
{
    if (Held()) return InstanceLockResult::kAcquired;
    const std::wstring path = LockPath(programDir);
    WinHandle handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!handle) {
        const DWORD error = GetLastError();
        // A lock file whose last holder is closing it is pending deletion
        // and refuses every open until it is gone.
        if (error == ERROR_SHARING_VIOLATION ||
            (error == ERROR_ACCESS_DENIED && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES))
            return InstanceLockResult::kHeldElsewhere;
        return InstanceLockResult::kFailed;
    }
    state_->Adopt(std::move(handle), programDir);
    return InstanceLockResult::kAcquired;
}

bool InstanceLock::TakeOverHanded(const std::wstring& programDir)
{
    if (Held()) return true;
    wchar_t value[32];
    const DWORD length = GetEnvironmentVariableW(kHandedLockVariable, value, 32);
    if (length == 0 || length >= 32) return false;
    // The variable is for this program alone, not for those it starts.
    SetEnvironmentVariableW(kHandedLockVariable, nullptr);
    wchar_t* end = nullptr;
    const unsigned long long number = std::wcstoull(value, &end, 10);
    if (*end != L'\0' || number == 0) return false;
    const HANDLE handed = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
    // Only a handle of this installation's lock file is taken: a stale
    // value may name anything or nothing here.
    DWORD flags = 0;
    if (!GetHandleInformation(handed, &flags) || GetFileType(handed) != FILE_TYPE_DISK) return false;
    const WinHandle lockFile = OpenForIdentity(LockPath(programDir));
    if (!lockFile || !SameFile(handed, lockFile.Get())) return false;
    SetHandleInformation(handed, HANDLE_FLAG_INHERIT, 0);
    state_->Adopt(WinHandle(handed), programDir);
    return true;
}

bool InstanceLock::Held() const { return static_cast<bool>(state_->lock); }

void InstanceLock::Release()
{
    StopListening();
    if (!state_->lock) return;
    HANDLE mine = state_->lock.Get();
    heldLock.compare_exchange_strong(mine, nullptr);
    state_->lock.Reset();
}

bool InstanceLock::ListenForFrontRequests(std::function<void()> onRequest)
{
    if (!Held() || state_->listener.joinable()) return false;
    const std::wstring name = FrontEventName(state_->programDir);
    if (name.empty()) return false;
    WinHandle request(CreateEventW(nullptr, FALSE, FALSE, name.c_str()));
    WinHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!request || !stop) return false;
    state_->stop = std::move(stop);
    state_->listener = std::thread([request = std::move(request), stop = state_->stop.Get(),
                                    onRequest = std::move(onRequest)] {
        const HANDLE waits[2] = {request.Get(), stop};
        while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) onRequest();
    });
    return true;
}

void InstanceLock::StopListening()
{
    if (!state_->listener.joinable()) return;
    SetEvent(state_->stop.Get());
    state_->listener.join();
    state_->stop.Reset();
}

bool AskRunningInstanceToFront(const std::wstring& programDir)
{
    const std::wstring name = FrontEventName(programDir);
    if (name.empty()) return false;
    const WinHandle request(OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    return request && SetEvent(request.Get());
}

}  // namespace os
