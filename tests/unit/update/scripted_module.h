// A stand-in for "LiveUpdate.dll" whose answers the test sets: a module
// built only for the tests, exporting GetLivePatch and ScriptedLiveUpdate.
// The test keeps the module loaded, so the script survives the launcher
// unloading and reloading it.
#pragma once

#include "modules/liveupdate/live_patch.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scripted {

struct Event {
    enum Kind { Progress, Ready, VersionStep, LVersionStep, Complete };
    Kind kind = Complete;
    std::wstring file;  // Progress and Ready
    std::int32_t done = 0;
    std::int32_t total = 0;
    bool serviceFilesOnly = false;
    // Ready: what DescribeReadyPackage answers during the event ("*" for a
    // full package); an empty packageTo answers false.
    std::wstring packageFrom;
    std::wstring packageTo;
    // VersionStep: what GetInstalledVersion answers from this event on.
    std::wstring installedVersion;
    // Runs just before the event is sent (a download that lands).
    std::function<void()> before;
};

struct Run {
    std::vector<Event> events;
    bool result = true;
};

struct Script {
    // GetLivePatch answers null.
    bool noPatch = false;
    // The answer of the n-th Connect; later calls get the last one (false
    // when the list is empty).
    std::vector<bool> connectResults;
    std::wstring serverVersion;
    std::wstring serverLVersion;
    // The n-th RunUpdate; later calls repeat the last one (false without
    // events when the list is empty).
    std::vector<Run> runs;
    // Called at the start of every Connect and RunUpdate.
    std::function<void()> onConnect;
    std::function<void()> onRunUpdate;

    // What the launcher did.
    std::vector<std::wstring> connectUrls;
    std::vector<std::wstring> connectVersions;
    std::vector<std::wstring> connectCdns;
    std::vector<std::wstring> runVersions;
    std::vector<std::wstring> runLVersions;
    int queryStepCalls = 0;
    int objectsMade = 0;
    int objectsReleased = 0;
};

}  // namespace scripted

extern "C" {
scripted::Script* ScriptedLiveUpdate();
using ScriptedLiveUpdateFn = scripted::Script* (*)();
}
