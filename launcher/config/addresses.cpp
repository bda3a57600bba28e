/*
 * Fills the launcher's service and web addresses in layers. ApplyDefaultAddresses copies the
 * service addresses from the SettingsRecord singleton and builds the web pages from build-time
 * hosts. ReadServiceAddresses and ReadWebAddresses then overlay any keys present in "Do.ini" and
 * "web.ini" through ReadKeys. They must run after ApplyDefaultAddresses, which would otherwise
 * overwrite what they read.
 */
#include "addresses.h"

#include "launcher/shared/config_ini.h"
#include "settings_record.h"

#include "launcher/config/build_settings.h"
#include "launcher/launcher.h"

namespace {

wxString Http(const wchar_t* host, const wchar_t* pathAndQuery)
{
    return wxS("http://") + wxString(host) + wxString(pathAndQuery);
}

// Pairs an INI key with a pointer to the launcher field it fills, so one loop serves both files.
struct ConfiguredKey {
    const wchar_t* key;
    wxString LauncherFrameWnd::*field;
};

// When the file is missing, every field keeps its value. Otherwise each key is read with the
// field's current value as its default, so a key the file lacks keeps the earlier layer's address.
void ReadKeys(const ConfigIni& ini, const wchar_t* section, LauncherFrameWnd& launcher,
              std::initializer_list<ConfiguredKey> keys)
{
    if (!ini.Exists()) return;
    for (const ConfiguredKey& k : keys) {
        wxString& field = launcher.*k.field;
        field = ini.Read(section, k.key, field);
    }
}

}  // namespace

// SettingsRecord::Load must have run first, or these copies are empty. The update addresses take
// the new-style fields, which Load derives when tn.ini lacks them. The older updateVersionUrl is
// not used, and cdnUpdateVersionUrl is left untouched here.
void ApplyDefaultAddresses(LauncherFrameWnd& launcher)
{
    using namespace buildsettings;
    const SettingsRecord& settings = SettingsRecord::Instance();
    launcher.serverListUrl1 = settings.serverListUrl;
    launcher.serverListUrl2 = settings.serverListUrl2;
    launcher.updateVersionUrl1 = settings.newUpdateVersionUrl1;
    launcher.updateVersionUrl2 = settings.newUpdateVersionUrl2;

    launcher.websiteUrl = Http(kOfficialSiteHost, L"/");
    launcher.rechargeUrl = Http(kPaymentSiteHost, L"/index.php?game_id=7");
    launcher.registerUrl = DefaultRegisterUrl();
    launcher.bbsUrl = Http(kForumSiteHost, L"/");
    launcher.web404Url = Http(kOfficialSiteHost, L"/down/?sp=404");
    launcher.topUrl = Http(kWebPanelAddress, L"/get_web/new_top.html");
    launcher.top600Url = Http(kWebPanelAddress, L"/get_web/new_top_s.html");
    launcher.rightUrl = Http(kWebPanelAddress, L"/get_web/new_right.html");
    launcher.right600Url = Http(kWebPanelAddress, L"/get_web/new_right_s.html");
    launcher.leftUrl = Http(kWebPanelAddress, L"/get_web/new_left.html");
    launcher.left600Url = Http(kWebPanelAddress, L"/get_web/new_left_s.html");
}

void ReadServiceAddresses(LauncherFrameWnd& launcher)
{
    const ConfigIni ini(wxS("Do.ini"), ConfigIniForm::DoIni);
    ReadKeys(ini, L"Addr", launcher,
             {
                 {L"ServerListUrl1", &LauncherFrameWnd::serverListUrl1},
                 {L"ServerListUrl2", &LauncherFrameWnd::serverListUrl2},
                 {L"UpdateVersionUrl1", &LauncherFrameWnd::updateVersionUrl1},
                 {L"UpdateVersionUrl2", &LauncherFrameWnd::updateVersionUrl2},
                 {L"CDNUpdateVersionUrl", &LauncherFrameWnd::cdnUpdateVersionUrl},
             });
}

void ReadWebAddresses(LauncherFrameWnd& launcher)
{
    const ConfigIni ini(wxS("web.ini"), ConfigIniForm::Standard);
    ReadKeys(ini, L"Web", launcher,
             {
                 {L"WebsiteUrl", &LauncherFrameWnd::websiteUrl},
                 {L"RechargeUrl", &LauncherFrameWnd::rechargeUrl},
                 {L"RegisterUrl", &LauncherFrameWnd::registerUrl},
                 {L"BBSUrl", &LauncherFrameWnd::bbsUrl},
                 {L"Web404Url", &LauncherFrameWnd::web404Url},
                 {L"TopUrl", &LauncherFrameWnd::topUrl},
                 {L"Top600Url", &LauncherFrameWnd::top600Url},
                 {L"RightUrl", &LauncherFrameWnd::rightUrl},
                 {L"Right600Url", &LauncherFrameWnd::right600Url},
                 {L"LeftUrl", &LauncherFrameWnd::leftUrl},
                 {L"Left600Url", &LauncherFrameWnd::left600Url},
             });
}

wxString CustomerServiceUrl()
{
    return Http(buildsettings::kCustomerServiceHost, L"/kefu.php");
}
