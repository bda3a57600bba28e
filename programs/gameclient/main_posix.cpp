// Stand-in for the game client in demos and tests. With a display it shows
// a small window with the arguments it got and the server it reads from
// "tn.ini", so a person sees that the hand-over worked; it ends when that
// window is closed. Without a display (or a skin) it stays until it is
// ended, like a running game.
#include "client_window.h"

#include "platform/duilib/UIlib.h"
#include "platform/os/text_conv.h"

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
    std::wstring arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arguments += L' ';
        arguments += os::FromUtf8(argv[i]);
    }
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
