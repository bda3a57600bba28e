// Stand-in for the game client on Windows until the UI library draws its
// window there: a console program that writes what the launcher handed it
// (the same four texts the window shows, one "name=value" line each, UTF-8)
// to its standard output, notes its arguments and the settings it found
// beside itself (hand_over_record.h), and stays until it is ended, like a
// running game.
#include "hand_over.h"
#include "hand_over_record.h"

#include "platform/os/command_line.h"
#include "platform/os/text_conv.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

int main(int argc, char** argv)
{
    const std::vector<std::wstring> arguments = os::CommandLineArguments(argc, argv);
    std::wstring joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) joined += (i ? L" " : L"") + arguments[i];
    const gameclient::HandOver handOver = gameclient::ReadHandOver(joined);
    const std::pair<const char*, const std::wstring*> texts[] = {
        {"Args", &handOver.arguments},
        {"ServerAddr", &handOver.serverAddr},
        {"ServerPort", &handOver.serverPort},
        {"ServerSid", &handOver.serverSid},
    };
    for (const auto& [name, text] : texts) std::printf("%s=%s\n", name, os::ToUtf8(*text).c_str());
    std::fflush(stdout);
    if (!gameclient::RecordHandOver(arguments)) std::fprintf(stderr, "tn.exe: cannot note the hand-over\n");
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
