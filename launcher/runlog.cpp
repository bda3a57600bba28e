/*
 * Opens run.log and routes records to it from every thread. SetLogFile makes a RunLogTarget the
 * main thread's active target and also attaches it for workers. A worker holding a ThreadScope has
 * ForwardingLog as its thread target, and ForwardingLog hands each record to the attached target's
 * Write under gTargetMutex. Write then serialises the formatting under the target's own mutex.
 */
#include "runlog.h"

#include "launcher.h"
#include "platform/os/new_file.h"
#include "platform/os/text_conv.h"

#include <wx/thread.h>

RunLogTarget::RunLogTarget(FILE* fp) : wxLogStderr(fp, wxConvWhateverWorks), fp_(fp) {}

RunLogTarget::~RunLogTarget()
{
    if (fp_) std::fclose(fp_);
}

void RunLogTarget::Write(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    std::lock_guard lock(writeMutex_);
    // Both paths pass through this lock: main-thread records arrive via DoLogRecord and worker
    // records via ForwardingLog. Records written at the same moment therefore never interleave
    // within a line.
    wxLogStderr::DoLogRecord(level, msg, info);
}

void RunLogTarget::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    Write(level, msg, info);
}

namespace runlog {
namespace {

std::mutex gTargetMutex;
RunLogTarget* gTarget = nullptr;

// Thread target of worker threads: hands every record to the attached run
// log, or drops it when none is attached.
class ForwardingLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        std::lock_guard lock(gTargetMutex);
        // The lock is held across the write, so detaching with AttachTarget(nullptr) waits for any
        // write already in progress.
        if (gTarget) gTarget->Write(level, msg, info);
    }
};

ForwardingLog& Forwarder()
{
    static ForwardingLog* forwarder = new ForwardingLog;  // lives until exit
    return *forwarder;
}

}  // namespace

void AttachTarget(RunLogTarget* target)
{
    std::lock_guard lock(gTargetMutex);
    gTarget = target;
}

// SetThreadActiveTarget returns the thread's earlier target, which the destructor puts back.
ThreadScope::ThreadScope() : previous_(wxLog::SetThreadActiveTarget(&Forwarder())) {}

ThreadScope::~ThreadScope()
{
    wxLog::SetThreadActiveTarget(previous_);
}

void Emit(wxLogLevel level, const char* file, int line, const char* func, const wxString& text)
{
    if (!wxLog::IsLevelEnabled(level, wxLOG_COMPONENT)) return;
    wxLogger(level, file, line, func, wxLOG_COMPONENT).Log(wxS("%s"), text);
}

}  // namespace runlog

void LauncherFrameWnd::SetLogFile()
{
    const wxString path = wxString(DuiLib::CPaintManagerUI::GetInstancePath().c_str()) + wxS("run.log");
    // Programs the launcher starts never hold it.
    FILE* fp = os::CreateStreamFile(os::NativePath(path.ToStdWstring()), true);
    if (!fp) return;
    auto* target = new RunLogTarget(fp);
    runLog = target;
    // Records the previous target still buffers come out before run.log takes over.
    if (wxLog* previous = wxLog::SetActiveTarget(target)) previous->Flush();
    runlog::AttachTarget(target);
    wxLog::SetTimestamp(wxS("%Y-%m-%d %H:%M:%S"));
    wxLog::SetLogLevel(wxLOG_Warning);
    RUNLOG_MESSAGE(LOCATED_TEXT("%s(%d): %s", wxS("launcher started!")));
}
