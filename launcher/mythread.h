// MyThread: a detached, self-deleting worker that runs one function with
// one pointer argument.
#pragma once

#include <wx/string.h>
#include <wx/thread.h>

class MyThread : public wxThread {
public:
    using Function = void (*)(void*);
    MyThread(void* param, Function fun);

protected:
    ExitCode Entry() override;

private:
    void* param;
    Function fun;
};

// Creates and runs a worker. On failure emits createError or runError (also
// without an open run log), deletes the object and returns false.
bool StartWorker(void* param, MyThread::Function fun, const wxString& createError, const wxString& runError);

namespace mythread_testing {
// Makes the next StartWorker fail at creation or at run with that error.
void FailNextCreate(wxThreadError error);
void FailNextRun(wxThreadError error);
// Number of MyThread objects alive (created and not yet deleted).
int LiveThreadObjects();
}  // namespace mythread_testing
