// Test seam, built only for the tests: preloaded into the launcher under
// test (LD_PRELOAD), it makes the monotonic clock run LAUNCHER_TEST_CLOCK_RATE
// times as fast from the moment the launcher starts, so that the update's
// six-minute retry windows pass in seconds. Sleeps keep their real length,
// and every other program (the launcher's dump writer, the web view's
// processes, the game client) sees the real clock.
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using ClockGetTime = int (*)(clockid_t, timespec*);

ClockGetTime realClockGetTime = nullptr;
long long rate = 1;
long long startNs = 0;

long long Nanoseconds(const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

// The launcher itself, started without arguments.
bool IsTheLauncher()
{
    FILE* in = std::fopen("/proc/self/cmdline", "rb");
    if (!in) return false;
    std::string cmdline;
    for (int c; (c = std::fgetc(in)) != EOF;) cmdline += static_cast<char>(c);
    std::fclose(in);
    const std::string program = cmdline.substr(0, cmdline.find('\0'));
    const bool noArguments = cmdline.size() == program.size() + 1;
    const std::size_t slash = program.rfind('/');
    return noArguments && program.substr(slash == std::string::npos ? 0 : slash + 1) == "launcher";
}

__attribute__((constructor)) void Arm()
{
    realClockGetTime = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const char* setting = std::getenv("LAUNCHER_TEST_CLOCK_RATE");
    if (!realClockGetTime || !setting || !IsTheLauncher()) return;
    timespec now{};
    if (realClockGetTime(CLOCK_MONOTONIC, &now) != 0) return;
    startNs = Nanoseconds(now);
    rate = std::max(1LL, std::atoll(setting));
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* out)
{
    if (!realClockGetTime) realClockGetTime = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = realClockGetTime(clock, out);
    if (result != 0 || rate == 1 || (clock != CLOCK_MONOTONIC && clock != CLOCK_MONOTONIC_COARSE)) return result;
    const long long fast = startNs + (Nanoseconds(*out) - startNs) * rate;
    out->tv_sec = fast / 1000000000LL;
    out->tv_nsec = fast % 1000000000LL;
    return 0;
}
