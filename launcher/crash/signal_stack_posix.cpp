#include "signal_stack.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <new>

// Sanitizer runtimes wrap pthread_create themselves (and handle crashes).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CRASH_WRAPS_PTHREAD_CREATE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CRASH_WRAPS_PTHREAD_CREATE 0
#endif
#endif
#ifndef CRASH_WRAPS_PTHREAD_CREATE
#define CRASH_WRAPS_PTHREAD_CREATE 1
#endif

namespace crash {
namespace {

// Room for the handler and the largest signal frame the processor needs.
std::size_t StackSize()
{
    const std::size_t minimum = getauxval(AT_MINSIGSTKSZ);
    return std::max<std::size_t>(64 * 1024, 4 * minimum);
}

class SignalStack {
public:
    SignalStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;  // one is set already
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        size_ = StackSize() + page;
        void* mem = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mem == MAP_FAILED) return;
        base_ = mem;
        // A guard page below, so that an overrun of this stack faults too.
        mprotect(base_, page, PROT_NONE);
        stack_t stack{};
        stack.ss_sp = static_cast<char*>(base_) + page;
        stack.ss_size = size_ - page;
        start_ = stack.ss_sp;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(base_, size_);
            base_ = nullptr;
        }
    }
    ~SignalStack()
    {
        if (!base_) return;
        stack_t current{};
        // Switched off only while it is still the thread's (the thread may
        // have set a stack of its own meanwhile).
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == start_ && !(current.ss_flags & SS_DISABLE)) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(base_, size_);
    }
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

private:
    void* base_ = nullptr;
    void* start_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

void UseSignalStackOnThisThread()
{
    thread_local SignalStack stack;
}

}  // namespace crash

#if CRASH_WRAPS_PTHREAD_CREATE
namespace {

struct ThreadStart {
    void* (*routine)(void*);
    void* arg;
};

void* StartWithSignalStack(void* param)
{
    const ThreadStart start = *static_cast<ThreadStart*>(param);
    delete static_cast<ThreadStart*>(param);
    crash::UseSignalStackOnThisThread();
    return start.routine(start.arg);
}

}  // namespace

// Every library of the process reaches the system's pthread_create through
// this definition in the executable.
extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                                                     void* (*routine)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto systemCreate = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!systemCreate) return EAGAIN;
    auto* start = new (std::nothrow) ThreadStart{routine, arg};
    if (!start) return systemCreate(thread, attr, routine, arg);
    const int result = systemCreate(thread, attr, &StartWithSignalStack, start);
    if (result != 0) delete start;
    return result;
}
#endif
