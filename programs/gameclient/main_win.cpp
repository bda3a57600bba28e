// Stand-in for the game client on Windows until the UI library draws its
// window there: a console program that writes what the launcher handed it
// (the same four texts the window shows, one "name=value" line each, UTF-8)
// to its standard output and stays until it is ended, like a running game.
#include "hand_over.h"

#include "platform/os/text_conv.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace {

// The command line after the program name, as the system holds it.
std::wstring Arguments()
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring arguments;
    for (int i = 1; argv && i < count; ++i) {
        if (i > 1) arguments += L' ';
        arguments += argv[i];
    }
    LocalFree(argv);
    return arguments;
}

}  // namespace

int main()
{
    const gameclient::HandOver handOver = gameclient::ReadHandOver(Arguments());
    const std::pair<const char*, const std::wstring*> texts[] = {
        {"Args", &handOver.arguments},
        {"ServerAddr", &handOver.serverAddr},
        {"ServerPort", &handOver.serverPort},
        {"ServerSid", &handOver.serverSid},
    };
    for (const auto& [name, text] : texts) std::printf("%s=%s\n", name, os::ToUtf8(*text).c_str());
    std::fflush(stdout);
    Sleep(INFINITE);
}
