// The live-update module's object as the launcher sees it. The module
// ("LiveUpdate.dll") exports GetLivePatch, which makes one LivePatch; the
// launcher calls its virtual operations by slot and fills in the four
// pointer fields after the virtual-table pointer. Both sides are built with
// the same compiler and standard library, so std::wstring is the shared
// string type.
#pragma once

#include <cstdint>
#include <string>

// Defined by the launcher; the module only hands the pointer back.
struct LiveUpdateHolder;

// Event callback. The four events are told apart by file and finished:
// file set + finished: package ready; file set + !finished: download
// progress (done of total bytes); null + !finished: version step (LVersion
// when forLVersion); null + finished: update complete.
using LiveUpdateEventFn = void (*)(const wchar_t* file, std::int32_t done, std::int32_t total, bool finished,
                                   LiveUpdateHolder* context, bool forLVersion, bool serviceFilesOnly);

// Download progress in libcurl's progress-function shape: user pointer,
// download total, downloaded now, upload total, uploaded now. A non-zero
// result aborts the current download.
using LiveUpdateProgressFn = int (*)(void* user, double dlTotal, double dlNow, double ulTotal, double ulNow);

class LivePatch {
protected:
    // Slots 0 and 1 (the complete and the deleting destructor): virtual
    // functions take their slots in declaration order, so this comes first.
    // Protected: only the module destroys its objects, through Release.
    virtual ~LivePatch() = default;

public:
    // Slot 2: fetches and checks the version manifest. True when the
    // version server answered with a manifest signed by the trusted key.
    virtual bool Connect(const wchar_t* url, const wchar_t* localVersion, std::wstring cdnUrl) = 0;
    // Slot 3: downloads and reports every package the installation needs.
    // True when the update has finished; false on a failure worth a retry.
    virtual bool RunUpdate(std::wstring& version, std::wstring& lVersion) = 0;
    // Slots 4 to 6.
    virtual std::wstring GetInstalledVersion() = 0;
    virtual std::wstring GetServerVersion() = 0;
    virtual std::wstring GetServerLVersion() = 0;
    // Slot 7: number of progress steps reported so far.
    virtual std::int32_t QueryStep() = 0;
    // Slot 8: destroys the object.
    virtual void Release() = 0;
    // Slot 9: while a "package ready" event of a game package runs, the
    // Version that package starts from ("*" for a full package, which must
    // be installed over a reset installation) and the Version it brings.
    // False at any other time (and for the launcher package). The launcher
    // and the module ship in one launcher package, so both know this slot.
    virtual bool DescribeReadyPackage(std::wstring& from, std::wstring& to) = 0;

    LiveUpdateEventFn onEvent = nullptr;
    LiveUpdateProgressFn onProgress = nullptr;
    LiveUpdateHolder* holder = nullptr;
    void* owner = nullptr;
};

extern "C" {
// Export of the module: a new object, or null.
LivePatch* GetLivePatch();
using GetLivePatchFn = LivePatch* (*)();
}
