// Test seam, built only for the tests: preloaded into the launcher under
// test (LD_PRELOAD), it makes the launcher crash in the way
// LAUNCHER_TEST_CRASH names, once the file LAUNCHER_TEST_CRASH_AFTER exists
// (at once when it is not set). Just before the crash it writes the number
// of the process's threads to LAUNCHER_TEST_CRASH_THREADS.
//
//   ui        a null write on the UI thread (in a GLib timeout)
//   worker    a null write on a thread of its own
//   overflow  a runaway recursion on a thread of its own
//   uioverflow  a runaway recursion on the UI thread (the main thread,
//             whose stack grows until the stack limit, 8 MiB here)
//   both      null writes on two threads of its own at the same moment
//   heap      a double free, which the C library detects inside free()
//             while it holds the heap lock, and aborts
//
// The functions that crash have plain C names for the backtraces.
#include <dirent.h>
#include <glib.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void WriteThreadCount()
{
    const std::string path = Setting("LAUNCHER_TEST_CRASH_THREADS");
    if (path.empty()) return;
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    if (FILE* out = std::fopen(path.c_str(), "w")) {
        std::fprintf(out, "%d\n", count);
        std::fclose(out);
    }
}

}  // namespace

extern "C" {

__attribute__((noinline)) void CrashOnUiThread()
{
    WriteThreadCount();
    *static_cast<volatile int*>(nullptr) = 1;
}

__attribute__((noinline)) void* CrashOnWorkerThread(void*)
{
    WriteThreadCount();
    *static_cast<volatile int*>(nullptr) = 2;
    return nullptr;
}

namespace {
pthread_barrier_t gBothReady;
}

__attribute__((noinline)) void* CrashTogether(void*)
{
    pthread_barrier_wait(&gBothReady);
    return CrashOnWorkerThread(nullptr);
}

// Never reached: a depth limit the compiler cannot see through.
volatile int gDepthLimit = -1;

__attribute__((noinline)) int OverflowWorkerStack(int depth)
{
    if (depth == gDepthLimit) return 0;
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return OverflowWorkerStack(depth + 1) + frame[0];
}

__attribute__((noinline)) int OverflowUiStack(int depth)
{
    if (depth == gDepthLimit) return 0;
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return OverflowUiStack(depth + 1) + frame[0];
}

__attribute__((noinline)) void* StartOverflow(void*)
{
    WriteThreadCount();
    return reinterpret_cast<void*>(static_cast<long>(OverflowWorkerStack(0)));
}

__attribute__((noinline)) void CrashWithHeapLockHeld()
{
    // Too large for the per-thread caches: freeing takes the heap lock. The
    // second block keeps the first from merging into the free top.
    void* volatile block = std::malloc(0x500);
    void* volatile guard = std::malloc(0x500);
    WriteThreadCount();
    std::free(block);
    std::free(block);
    std::free(guard);
}

}  // extern "C"

namespace {

constexpr rlim_t kUiStackLimit = 8 << 20;

void StartThread(void* (*routine)(void*))
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, routine, nullptr) == 0) pthread_detach(thread);
}

gboolean Poll(gpointer)
{
    const std::string after = Setting("LAUNCHER_TEST_CRASH_AFTER");
    if (!after.empty() && access(after.c_str(), F_OK) != 0) return G_SOURCE_CONTINUE;
    const std::string mode = Setting("LAUNCHER_TEST_CRASH");
    if (mode == "ui") CrashOnUiThread();
    if (mode == "worker") StartThread(&CrashOnWorkerThread);
    if (mode == "overflow") StartThread(&StartOverflow);
    if (mode == "uioverflow") {
        // The main thread's stack grows up to the soft limit of the moment:
        // a test machine without one would fill its memory first.
        rlimit stack{};
        getrlimit(RLIMIT_STACK, &stack);
        if (stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur > kUiStackLimit) {
            stack.rlim_cur = kUiStackLimit;
            setrlimit(RLIMIT_STACK, &stack);
        }
        WriteThreadCount();
        OverflowUiStack(0);
    }
    if (mode == "both") {
        pthread_barrier_init(&gBothReady, nullptr, 2);
        StartThread(&CrashTogether);
        StartThread(&CrashTogether);
    }
    if (mode == "heap") CrashWithHeapLockHeld();
    return G_SOURCE_REMOVE;
}

// Only the launcher itself: its dump writer (the same executable with an
// argument) inherits the preload too.
bool StartedWithoutArguments()
{
    FILE* in = std::fopen("/proc/self/cmdline", "rb");
    if (!in) return false;
    int separators = 0;
    for (int c; (c = std::fgetc(in)) != EOF;)
        if (c == '\0') ++separators;
    std::fclose(in);
    return separators == 1;
}

__attribute__((constructor)) void Arm()
{
    if (Setting("LAUNCHER_TEST_CRASH").empty() || !StartedWithoutArguments()) return;
    g_timeout_add(50, &Poll, nullptr);
}

}  // namespace
