// Builds a skin from arbitrary bytes as the launcher builds its windows'
// skins from bt.dat. The first byte chooses what the rest is: a skin
// archive (odd) whose "launcherSkin.xml" is built and whose "images/a.png"
// is read, or a skin file itself (even). A built skin is attached to a
// paint manager (laid out at the skin's size), walked as painting walks it
// and searched by name and point; the sanitizers catch the rest.
#include "platform/duilib/UIlib.h"
#include "platform/duilib/paint_list.h"
#include "platform/duilib/resource_reader.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wx/log.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Refusals are formatted as in the launcher, then dropped.
class NullLog : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString&) override {}
};

// The input as a file the library reads by name: "/proc/self/fd/N".
int InputFile()
{
    static const int fd = [] {
        const int made = memfd_create("skin", 0);
        if (made < 0) std::abort();
        return made;
    }();
    return fd;
}

void WriteInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = InputFile();
    if (ftruncate(fd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxLog::SetActiveTarget(new NullLog);
    DuiLib::CPaintManagerUI::SetResourcePath(L"/proc/self/fd/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace DuiLib;
    if (size < 1) return 0;
    const bool archive = data[0] & 1;
    WriteInput(data + 1, size - 1);
    const std::wstring input = std::to_wstring(InputFile());
    CPaintManagerUI::SetResourceZip(archive ? input.c_str() : L"");
    if (archive) {
        std::string image;
        ReadResource(L"images/a.png", image);
    }

    CPaintManagerUI manager;
    CDialogBuilder builder;
    if (!manager.AttachDialog(builder.Create(archive ? L"launcherSkin.xml" : input, nullptr, nullptr, &manager)))
        return 0;
    const PaintList painted = BuildPaintList(manager);
    for (const PaintItem& item : painted.items) {
        if (CControlUI* c = manager.FindControl(POINT{item.rc.left, item.rc.top})) c->GetText();
    }
    manager.FindControl(L"CloseBtn");
    return 0;
}
