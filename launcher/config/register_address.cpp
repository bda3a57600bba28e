// The registration page's address on its own, for the registration module
// that reads it without the rest of the launcher's configuration.
#include "addresses.h"

#include "config_ini.h"

#include "launcher/config/build_settings.h"

wxString DefaultRegisterUrl()
{
    return wxS("http://") + wxString(buildsettings::kMainSiteHost) + wxS("/reg.php");
}

wxString ReadRegisterUrl()
{
    const ConfigIni ini(wxS("web.ini"), ConfigIniForm::Standard);
    if (!ini.Exists()) return DefaultRegisterUrl();
    return ini.Read(wxS("Web"), wxS("RegisterUrl"), DefaultRegisterUrl());
}
