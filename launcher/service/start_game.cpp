// Handing over to the game client: the chosen server is saved, the
// compatibility values set, the client started with "ws", and the launcher
// ends.
#include "launcher/launcher.h"
#include "launcher/runlog.h"

#include "launcher/config/settings_record.h"

#include "platform/os/compatibility_layers.h"
#include "platform/os/shell.h"

#include <wx/filename.h>

void LauncherFrameWnd::StartGame()
{
    // The client reads the server only from the settings file.
    SettingsRecord::Instance().Save();
    if (!wxFileName::FileExists(instanceDir + wxS("tn.exe"))) {
        DuiLib::MessageBox(m_hWnd, L"游戏无法启动，缺少 tn.exe 文件或重新安装游戏！", L"错误", MB_OK);
        DuiLib::PostMessage(m_hWnd, WM_QUIT, 0, 0);
        return;
    }
    // Whatever the launcher's own file is called, the values name
    // "launcher.exe"; without the key (or on other systems) the game
    // starts all the same.
    const std::wstring dir = instanceDir.ToStdWstring();
    os::SetCompatibilityLayers({dir + L"launcher.exe", dir + L"tn.exe"}, L"~ ");
    const DuiLib::CStdString client = DuiLib::CPaintManagerUI::GetInstancePath() + L"tn.exe";
    if (!os::StartProgram(client, L"ws") && runLog)
        RUNLOG_ERROR(LOCATED_TEXT("%s(%d): %s can not be started!", wxString(client.c_str())));
    DuiLib::PostMessage(m_hWnd, WM_QUIT, 0, 0);
}
