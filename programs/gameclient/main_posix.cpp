// Stand-in for the game client in demos and tests. With a display it shows
// a small window with the arguments it got and the server it reads from
// "tn.ini", so a person sees that the hand-over worked; it ends when that
// window is closed. Without a display (or a skin) it stays until it is
// ended, like a running game.
#include "client_window.h"

#include "platform/duilib/UIlib.h"
#include "platform/os/command_line.h"

#include <wx/init.h>

#include <unistd.h>

namespace {

[[noreturn]] void StayUntilEnded()
{
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::wstring> given = os::CommandLineArguments(argc, argv);
    std::wstring arguments;
    for (std::size_t i = 0; i < given.size(); ++i) arguments += (i ? L" " : L"") + given[i];
    const gameclient::HandOver handOver = gameclient::ReadHandOver(arguments);

    if (!wxInitialize()) StayUntilEnded();
    using namespace DuiLib;
    CPaintManagerUI::SetInstance(nullptr);
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath().c_str());
    CPaintManagerUI::SetResourceZip(L"bt.dat");
    auto* window = new gameclient::ClientWindow(handOver);
    if (!window->Create(nullptr, gameclient::kWindowTitle, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                        0) ||
        !window->HasSkin()) {
        delete window;
        StayUntilEnded();
    }
    window->CenterWindow();
    window->ShowWindow(true, true);
    CPaintManagerUI::MessageLoop();
    delete window;
    wxUninitialize();
    return 0;
}
