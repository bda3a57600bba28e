// Plays the launcher's part for the live-update module: makes an
// installation directory with a copy of "LiveUpdate.dll", loads it, wires
// the callbacks and records every event, progress call and log record.
// Like the launcher, it removes the download directory after each game
// package in a ".upd" file.
#pragma once

#include "modules/liveupdate/live_patch.h"

#include <wx/log.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

enum class EventKind { Progress, Ready, VersionStep, LVersionStep, Complete };

struct RecordedEvent {
    EventKind kind;
    std::string file;  // file name only
    std::int32_t done = 0;
    std::int32_t total = 0;
    bool serviceFilesOnly = false;
    std::string version;       // GetInstalledVersion / GetServerLVersion at a version step
    std::string fileSha256;    // of the file when it was reported ready
    std::uint64_t fileSize = 0;
    bool onCallingThread = true;
};

struct ProgressCall {
    double dlTotal, dlNow, ulTotal, ulNow;
};

class CaptureLog : public wxLog {
public:
    std::string text;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override;
};

// Short limits so that stalls end within a test's time.
constexpr const char* kTestTransferSettings = "ConnectTimeout = 2\nLowSpeedLimit = 1024\nLowSpeedTime = 1\n";

struct InstallationOptions {
    std::string publicKey;  // the text of "liveupdate.pub"; empty: no key file
    bool protectionFiles = true;
    std::string transferSettings = kTestTransferSettings;  // "liveupdate.ini"
};

}  // namespace testutil

// The launcher's record, as the module hands it back in every event.
struct LiveUpdateHolder {
    LivePatch* patch = nullptr;
    std::thread::id callingThread;
    std::vector<testutil::RecordedEvent> events;
    std::vector<testutil::ProgressCall> progress;
    // The progress call (counted from 0) from which on the harness answers
    // "stop", as a launcher that is closing does; -1: never.
    int stopFromProgressCall = -1;
};

namespace testutil {

class ModuleUnderTest {
public:
    ModuleUnderTest(const std::string& gameDir, const InstallationOptions& options);
    ~ModuleUnderTest();
    ModuleUnderTest(const ModuleUnderTest&) = delete;
    ModuleUnderTest& operator=(const ModuleUnderTest&) = delete;

    bool loaded() const { return patch_ != nullptr; }
    LivePatch& patch() { return *patch_; }
    bool Connect(const std::string& url, const std::string& localVersion, const std::string& cdnUrl = "");
    bool RunUpdate(const std::string& version, const std::string& lVersion);

    // The events in order, each progress run collapsed into one entry:
    // "progress a.upd", "ready a.upd", "ready-service l.upd",
    // "version 1.0.2", "lversion 7", "complete".
    std::vector<std::string> Summary() const;
    const std::vector<RecordedEvent>& events() const { return holder_.events; }
    const std::vector<ProgressCall>& progress() const { return holder_.progress; }
    void ClearRecords();
    void StopFromProgressCall(int call) { holder_.stopFromProgressCall = call; }
    const std::string& log() const { return log_.text; }
    std::string downloadDir() const { return gameDir_ + "temp/"; }

private:
    std::string gameDir_;
    void* library_ = nullptr;
    LivePatch* patch_ = nullptr;
    LiveUpdateHolder holder_;
    CaptureLog log_;
    wxLog* previousLog_ = nullptr;
};

}  // namespace testutil
