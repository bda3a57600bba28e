// Registers the launcher's crash handler (silent, as program entry does) and
// crashes: by default a null write in CrashHereWithNullWrite, with the
// argument "overflow" a runaway recursion in OverflowTheStack. Built
// without optimisation, so that each function keeps its own frame.
#include "launcher/crash/minidumper.h"

#include <cstring>

extern "C" __attribute__((noinline)) void CrashHereWithNullWrite()
{
    volatile int* nowhere = nullptr;
    *nowhere = 42;
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
extern "C" __attribute__((noinline)) int OverflowTheStack(int depth)
{
    volatile char frame[4096];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return OverflowTheStack(depth + 1) + frame[0];
}

int main(int argc, char** argv)
{
    MiniDumper crashHandler(true);
    if (argc > 1 && std::strcmp(argv[1], "overflow") == 0) return OverflowTheStack(0);
    CrashHereWithNullWrite();
    return 1;
}
