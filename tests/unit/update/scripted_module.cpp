/*
 * Implements the update module the tests load. GetLivePatch makes ScriptedPatch objects, and their
 * answers come from the single Script held in a function-local static, which ScriptedLiveUpdate
 * hands to the test. Connect and RunUpdate record their arguments in the script's lists and choose
 * the scripted answer by call index. RunUpdate then replays its run's events through the inherited
 * onEvent callback. During a Ready event the patch points at that event, so DescribeReadyPackage
 * can answer from it. objectsMade and objectsReleased count each construction and each Release.
 */
#include "scripted_module.h"

namespace {

// Built on first use, once per loaded module; every patch object and the test reach this same
// object, so answers set before a call are seen by it.
scripted::Script& TheScript()
{
    static scripted::Script script;
    return script;
}

class ScriptedPatch final : public LivePatch {
public:
    ScriptedPatch() { ++TheScript().objectsMade; }

    bool Connect(const wchar_t* url, const wchar_t* localVersion, std::wstring cdnUrl) override
    {
        scripted::Script& s = TheScript();
        if (s.onConnect) s.onConnect();
        // The index is the number of earlier Connects. With connectResults {true, false}, the
        // first call answers true and the second false, and every later call answers false from
        // back().
        const std::size_t call = s.connectUrls.size();
        s.connectUrls.push_back(url ? url : L"(null)");
        s.connectVersions.push_back(localVersion ? localVersion : L"(null)");
        s.connectCdns.push_back(cdnUrl);
        // GetInstalledVersion answers the version the launcher passed in until a VersionStep
        // replaces it; a null version becomes empty.
        installed_ = localVersion ? localVersion : L"";
        if (s.connectResults.empty()) return false;
        return call < s.connectResults.size() ? s.connectResults[call] : s.connectResults.back();
    }

    bool RunUpdate(std::wstring& version, std::wstring& lVersion) override
    {
        scripted::Script& s = TheScript();
        if (s.onRunUpdate) s.onRunUpdate();
        const std::size_t call = s.runVersions.size();
        s.runVersions.push_back(version);
        s.runLVersions.push_back(lVersion);
        if (s.runs.empty()) return false;
        // The run is copied, and ready_ points into this copy's events only while onEvent runs
        // inside the loop below, so the pointer never outlives it.
        const scripted::Run run = call < s.runs.size() ? s.runs[call] : s.runs.back();
        for (const scripted::Event& e : run.events) Emit(e);
        return run.result;
    }

    std::wstring GetInstalledVersion() override { return installed_; }
    std::wstring GetServerVersion() override { return TheScript().serverVersion; }
    std::wstring GetServerLVersion() override { return TheScript().serverLVersion; }
    // Each call adds one and returns the running count, so the first call answers 1.
    std::int32_t QueryStep() override { return ++TheScript().queryStepCalls; }
    bool DescribeReadyPackage(std::wstring& from, std::wstring& to) override
    {
        // Answers only while a Ready event is being sent; otherwise ready_ is null and the answer
        // is false.
        if (!ready_ || ready_->packageTo.empty()) return false;
        from = ready_->packageFrom;
        to = ready_->packageTo;
        return true;
    }
    void Release() override
    {
        ++TheScript().objectsReleased;
        // The destructor is private, so Release is the way a patch is freed.
        delete this;
    }

private:
    ~ScriptedPatch() override = default;

    void Emit(const scripted::Event& e)
    {
        // The hook runs even when no callback is set, so a scripted download still lands on disk.
        if (e.before) e.before();
        if (!onEvent) return;
        using K = scripted::Event;
        switch (e.kind) {
        case K::Progress:
            onEvent(e.file.c_str(), e.done, e.total, false, holder, false, false);
            break;
        case K::Ready:
            // Set only for the duration of the callback, so DescribeReadyPackage answers about
            // this package and no other.
            ready_ = &e;
            onEvent(e.file.c_str(), e.done, e.total, true, holder, false, e.serviceFilesOnly);
            ready_ = nullptr;
            break;
        case K::VersionStep:
            // Replaced before the callback, so a GetInstalledVersion call made during the step
            // already sees the new version.
            installed_ = e.installedVersion;
            onEvent(nullptr, 0, 0, false, holder, false, false);
            break;
        case K::LVersionStep:
            onEvent(nullptr, 0, 0, false, holder, true, false);
            break;
        case K::Complete:
            onEvent(nullptr, 0, 0, true, holder, false, false);
            break;
        }
    }

    std::wstring installed_;
    const scripted::Event* ready_ = nullptr;
};

}  // namespace

// Exported unmangled, as the real module exports its one function.
#ifdef _WIN32
#define SCRIPTED_EXPORT __declspec(dllexport)
#else
#define SCRIPTED_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

SCRIPTED_EXPORT LivePatch* GetLivePatch()
{
    // With noPatch set, the launcher gets null in place of a patch.
    if (TheScript().noPatch) return nullptr;
    return new ScriptedPatch();
}

SCRIPTED_EXPORT scripted::Script* ScriptedLiveUpdate() { return &TheScript(); }
}
