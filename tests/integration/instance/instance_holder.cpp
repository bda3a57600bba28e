// Started by the instance-lock tests with the lock handed over (or not):
// "instance_holder DIR REPORT" takes the handed lock of DIR over, writes
// "taken over" or "not handed" to REPORT (complete once that name
// appears), and holds the lock until the file REPORT.release appears.
#include "platform/os/single_instance.h"
#include "platform/os/text_conv.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string report = argv[2];
    os::InstanceLock lock;
    const bool taken = lock.TakeOverHanded(os::FromUtf8(argv[1]));
    std::ofstream(report + ".part") << (taken ? "taken over" : "not handed");
    if (std::rename((report + ".part").c_str(), report.c_str()) != 0) return 3;
    for (int i = 0; i < 1200 && !std::filesystem::exists(report + ".release"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
