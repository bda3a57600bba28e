/*
 * Loads tn.ini first, then runs each migration before its matching load. On an older
 * installation's first start, resolution.ini and version.ini are thus created from tn.ini before
 * being read.
 */
#include "settings_startup.h"

#include "display_settings.h"
#include "settings_migration.h"
#include "settings_record.h"
#include "version_record.h"

#include "launcher/launcher.h"
#include "launcher/runlog.h"

#include <wx/filename.h>

void LoadSettingsFiles(LauncherFrameWnd& launcher)
{
    const wxString& dir = launcher.instanceDir;
    if (!SettingsRecord::Instance().Load(dir + wxS("tn.ini"))) {
        // The failure is logged only when the run log is enabled.
        if (launcher.runLog) RUNLOG_ERROR(LOCATED_TEXT("%s(%d): load tn.ini error"));
    }

    MigrateDisplaySettings(dir);
    if (!DisplaySettings::Instance().Load(dir + wxS("resolution.ini"))) {
        DuiLib::MessageBox(nullptr,
                           wxString::FromUTF8("游戏无法启动，缺少 Resolution.ini 文件或重新安装游戏！").wc_str(),
                           wxString::FromUTF8("错误").wc_str(), MB_OK);
    }

    MigrateVersionFile(dir);
    const wxString versionPath = dir + wxS("version.ini");
    // A file without a Version key is no reason for a message.
    if (!VersionRecord::Instance().Load(versionPath) && !wxFileName::IsFileReadable(versionPath)) {
        DuiLib::MessageBox(nullptr, wxString::FromUTF8("游戏无法启动，缺少 Version.ini 文件或重新安装游戏！").wc_str(),
                           wxString::FromUTF8("错误").wc_str(), MB_OK);
    }
}
