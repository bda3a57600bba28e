// The run log: run.log in the program directory, on the wxWidgets logging
// facility. Records from any thread are written at once, each as one whole
// line, and flushed.
#pragma once

#include <wx/log.h>
#include <wx/string.h>

#include <cstdio>
#include <mutex>

// The target writing run.log. It owns the open file.
class RunLogTarget : public wxLogStderr {
public:
    explicit RunLogTarget(FILE* fp);
    ~RunLogTarget() override;
    // Formats and writes one record; safe from any thread.
    void Write(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info);

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    FILE* fp_;
    std::mutex writeMutex_;
};

namespace runlog {

// Makes target the one that worker threads write to (null detaches it).
void AttachTarget(RunLogTarget* target);

// While alive, records emitted on the calling (non-main) thread go straight
// to the run log instead of waiting for the main thread.
class ThreadScope {
public:
    ThreadScope();
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

private:
    wxLog* previous_;
};

// Emits one record with its source location, subject to the log level.
void Emit(wxLogLevel level, const char* file, int line, const char* func, const wxString& text);

}  // namespace runlog

// A located text: the format's first two placeholders take the emitting
// source file and line, e.g. LOCATED_TEXT("%s(%d): unzip files failure!").
#define LOCATED_TEXT(fmt, ...) \
    wxString::Format(wxString(fmt), wxString(__FILE__), static_cast<int>(__LINE__) __VA_OPT__(, ) __VA_ARGS__)

#define RUNLOG_ERROR(text) ::runlog::Emit(wxLOG_Error, __FILE__, __LINE__, __func__, (text))
#define RUNLOG_WARNING(text) ::runlog::Emit(wxLOG_Warning, __FILE__, __LINE__, __func__, (text))
#define RUNLOG_MESSAGE(text) ::runlog::Emit(wxLOG_Message, __FILE__, __LINE__, __func__, (text))
