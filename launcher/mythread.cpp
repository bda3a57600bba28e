#include "mythread.h"

#include "runlog.h"

#include <atomic>

namespace {
std::atomic<int> gFailCreate{wxTHREAD_NO_ERROR};
std::atomic<int> gFailRun{wxTHREAD_NO_ERROR};
std::atomic<int> gAlive{0};

// Ends a started worker's count when its system thread ends, after the
// toolkit has deleted the thread object and forgotten the thread.
struct ThreadEndCount {
    ~ThreadEndCount() { --gAlive; }
};
}  // namespace

MyThread::MyThread(void* param, Function fun) : wxThread(wxTHREAD_DETACHED), param(param), fun(fun)
{
    wxASSERT(param);
    wxASSERT(fun);
    ++gAlive;
}

MyThread::~MyThread()
{
    if (!entered_) --gAlive;  // never started: deleted by its creator
}

int MyThread::Alive()
{
    return gAlive;
}

wxThread::ExitCode MyThread::Entry()
{
    entered_ = true;
    thread_local ThreadEndCount endCount;
    runlog::ThreadScope logScope;
    fun(param);
    return param;
}

bool StartWorker(void* param, MyThread::Function fun, const wxString& createError, const wxString& runError)
{
    MyThread* thread = new MyThread(param, fun);
    auto created = static_cast<wxThreadError>(gFailCreate.exchange(wxTHREAD_NO_ERROR));
    auto ran = static_cast<wxThreadError>(gFailRun.exchange(wxTHREAD_NO_ERROR));
    // An injected run failure must not leave a created system thread behind.
    if (created == wxTHREAD_NO_ERROR && ran == wxTHREAD_NO_ERROR) created = thread->Create();
    if (created != wxTHREAD_NO_ERROR) {
        wxLogError(wxS("%s"), createError);
        delete thread;
        return false;
    }
    if (ran == wxTHREAD_NO_ERROR) ran = thread->Run();
    if (ran != wxTHREAD_NO_ERROR) {
        wxLogError(wxS("%s"), runError);
        delete thread;
        return false;
    }
    return true;
}

namespace mythread_testing {
void FailNextCreate(wxThreadError error) { gFailCreate = error; }
void FailNextRun(wxThreadError error) { gFailRun = error; }
int LiveThreadObjects() { return MyThread::Alive(); }
}  // namespace mythread_testing
