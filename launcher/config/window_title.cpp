/*
 * Gives the main window's title: web.ini's AppTitle under Setting, or the default title when
 * web.ini does not exist.
 */
#include "window_title.h"

#include "launcher/shared/config_ini.h"

wxString DefaultWindowTitle()
{
    return wxString::FromUTF8("Tarin游戏");
}

wxString ReadWindowTitle()
{
    const ConfigIni ini(wxS("web.ini"), ConfigIniForm::Standard);
    if (!ini.Exists()) return DefaultWindowTitle();
    return ini.Read(wxS("Setting"), wxS("AppTitle"), DefaultWindowTitle());
}
