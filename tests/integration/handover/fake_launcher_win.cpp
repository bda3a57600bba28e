// Stands in for the launcher in the self-update tests on Windows.
//   launcher.exe spawn <program> <args...>  starts the program with exactly
//                                           these arguments, no lock handed
//                                           over, lingers a moment, writes
//                                           "ended" beside itself and exits
//   launcher.exe start <program> <text>     the same, started the launcher's
//                                           way: the installation lock taken
//                                           and handed over, the text as the
//                                           parameter text
//   launcher.exe stay <program> <text>      as start, but runs on until a
//                                           file "release" appears beside it
//   launcher.exe                            (the restart) writes "restarted"
//                                           beside itself: its working
//                                           directory and whether it got the
//                                           lock
#include "platform/os/command_line.h"
#include "platform/os/program_dir.h"
#include "platform/os/shell.h"
#include "platform/os/single_instance.h"
#include "platform/os/text_conv.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const std::wstring dir = os::ProgramDirectory();
    const std::vector<std::wstring> args = os::CommandLineArguments(argc, argv);
    os::InstanceLock lock;
    if (args.empty()) {
        std::error_code ec;
        const std::wstring cwd = fs::current_path(ec).wstring();
        const bool locked = lock.Acquire(dir) == os::InstanceLockResult::kAcquired;
        std::ofstream(fs::path(dir + L"restarted"), std::ios::binary)
            << os::ToUtf8(cwd) << "\n"
            << (locked ? "lock taken" : "lock held elsewhere") << "\n";
        return 0;
    }
    const std::wstring mode = args.size() >= 2 ? args[0] : L"";
    if (mode == L"spawn") {
        if (!os::StartProgram(args[1], os::JoinParameters({args.begin() + 2, args.end()}))) return 1;
    } else if ((mode == L"start" || mode == L"stay") && args.size() == 3) {
        if (lock.Acquire(dir) != os::InstanceLockResult::kAcquired) return 4;
        if (!os::StartProgram(args[1], args[2], true)) return 1;
    } else {
        return 2;
    }
    // A launcher does not end the moment it has started the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; mode == L"stay" && i < 2400 && !fs::exists(fs::path(dir + L"release")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(fs::path(dir + L"ended"), std::ios::binary) << "ended\n";
    return 0;
}
