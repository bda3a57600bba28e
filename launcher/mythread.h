// MyThread: a detached, self-deleting worker that runs one function with
// one pointer argument.
#pragma once

#include <wx/string.h>
#include <wx/thread.h>

class MyThread : public wxThread {
public:
    using Function = void (*)(void*);
    MyThread(void* param, Function fun);
    ~MyThread() override;

    // Workers created and not yet gone: counted until their system thread
    // has really ended, so that teardown can tell whether the toolkit may
    // be shut down under them.
    static int Alive();

protected:
    ExitCode Entry() override;

private:
    void* param;
    Function fun;
    bool entered_ = false;
};

// Creates and runs a worker. On failure emits createError or runError (also
// without an open run log), deletes the object and returns false.
bool StartWorker(void* param, MyThread::Function fun, const wxString& createError, const wxString& runError);

namespace mythread_testing {
// Makes the next StartWorker fail at creation or at run with that error.
void FailNextCreate(wxThreadError error);
void FailNextRun(wxThreadError error);
// Same as MyThread::Alive().
int LiveThreadObjects();
}  // namespace mythread_testing
