/*
 * Builds the registration page address from the built-in host, which web.ini may override.
 */
#include "register_address.h"

#include "config_ini.h"

#include "launcher/config/build_settings.h"

wxString DefaultRegisterUrl()
{
    return wxS("http://") + wxString(buildsettings::kMainSiteHost) + wxS("/reg.php");
}

wxString ReadRegisterUrl()
{
    const ConfigIni ini(wxS("web.ini"), ConfigIniForm::Standard);
    // A missing file gives the default without reading; a missing key gives it through Read.
    if (!ini.Exists()) return DefaultRegisterUrl();
    return ini.Read(wxS("Web"), wxS("RegisterUrl"), DefaultRegisterUrl());
}
