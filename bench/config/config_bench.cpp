// Times parsing a 10,000-server list into the model and reading every
// configuration file of start-up, beside a plain pugixml parse of the same
// list in the same run. Prints the ratios; the goal is at most 2.
#include "launcher/config/cipher/cipher.h"
#include "launcher/config/config_ini.h"
#include "launcher/config/display_settings.h"
#include "launcher/config/settings_record.h"
#include "launcher/config/version_record.h"
#include "launcher/config/window_title.h"
#include "launcher/serverlist/server_list_file.h"
#include "platform/os/program_dir.h"
#include "platform/os/text_conv.h"

#include <pugixml.hpp>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr int kAreas = 100;
constexpr int kServersPerArea = 100;
constexpr int kRuns = 15;

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ServerListXml()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tarin>\n";
    for (int a = 0; a < kAreas; ++a) {
        xml += "  <area pid=\"" + std::to_string(a) + "\" name=\"Area " + std::to_string(a) + "\">\n";
        for (int s = 0; s < kServersPerArea; ++s) {
            const std::string id = std::to_string(a * kServersPerArea + s);
            xml += "    <server sid=\"" + id + "\" name=\"Server " + id + "\" address=\"127.0.0." +
                   std::to_string(s % 250 + 1) + "\" port=\"" + std::to_string(7000 + s) +
                   "\" chargeIp=\"127.0.0.1\" state=\"" + std::to_string(s % 4) + "\"/>\n";
        }
        xml += "  </area>\n";
    }
    return xml + "</tarin>\n";
}

// Fastest of kRuns, in microseconds.
double Time(const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void ReadStartupFiles(const wxString& dir)
{
    SettingsRecord settings;
    settings.Load(dir + "tn.ini");
    DisplaySettings display;
    display.Load(dir + "resolution.ini");
    VersionRecord version;
    version.Load(dir + "version.ini");
    {
        const ConfigIni doIni(wxS("Do.ini"), ConfigIniForm::DoIni);
        for (const char* key : {"ServerListUrl1", "ServerListUrl2", "UpdateVersionUrl1", "UpdateVersionUrl2",
                                "CDNUpdateVersionUrl"})
            doIni.Read("Addr", key, wxString());
    }
    {
        const ConfigIni webIni(wxS("web.ini"), ConfigIniForm::Standard);
        for (const char* key : {"WebsiteUrl", "RechargeUrl", "RegisterUrl", "BBSUrl", "Web404Url", "TopUrl",
                                "Top600Url", "RightUrl", "Right600Url", "LeftUrl", "Left600Url"})
            webIni.Read("Web", key, wxString());
    }
    ReadWindowTitle();
}

std::string Encipher(const std::string& plain)
{
    const std::string key = os::ToUtf8(ConfigCipherKey().ToStdWstring());
    std::string out = plain;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) + static_cast<unsigned char>(key[i % 8]));
    return out;
}

}  // namespace

int main()
{
    wxInitializer wx;
    std::string dir = (std::filesystem::temp_directory_path() / "config-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    dir += "/";
    os::SetProgramDirectoryOverride(os::FromUtf8(dir));

    const std::string xml = ServerListXml();
    Write(dir + "ServerList.xml", xml);
    Write(dir + "tn.ini", "[Setup]\nServerListUrl=http://127.0.0.1/list.xml\nUpdateVersionUrl2=http://127.0.0.1/v.xml\n"
                          "NewUpdateVersionUrl2=http://127.0.0.1/v_newStyle.xml\nServerAddr=127.0.0.1\nServerPort=7000\n");
    Write(dir + "resolution.ini", "[Setting]\nResolution=1\nFullScreen=0\nVoice=1\n");
    Write(dir + "version.ini", "[Version]\nVersion=1.0.0\nLVersion=3\n");
    Write(dir + "Do.ini", Encipher("[Addr]\nServerListUrl1=http://127.0.0.1/a.xml\nCDNUpdateVersionUrl=http://127.0.0.1/c\n"));
    Write(dir + "web.ini", "[Web]\nTopUrl=http://127.0.0.1/top\n[Setting]\nAppTitle=Bench\n");

    const std::string listPath = dir + "ServerList.xml";
    const double reference = Time([&] {
        pugi::xml_document doc;
        if (!doc.load_file(listPath.c_str())) std::abort();
    });
    std::size_t servers = 0;
    const double parse = Time([&] {
        ServerModel model;
        if (!LoadServerListFile(wxS("ServerList.xml"), model, nullptr)) std::abort();
        servers = 0;
        for (const ServerArea& area : model) servers += area.servers.size();
    });
    const double startup = Time([&] { ReadStartupFiles(wxString::FromUTF8(dir)); });

    Write(dir + "ServerList.xml", Encipher(xml));
    const double enciphered = Time([&] {
        ServerModel model;
        if (!LoadServerListFile(wxS("ServerList.xml"), model, nullptr)) std::abort();
    });

    std::printf("server list: %d areas, %zu servers, %zu bytes (fastest of %d runs)\n", kAreas, servers, xml.size(),
                kRuns);
    std::printf("  reference pugixml parse           %10.0f us\n", reference);
    std::printf("  ParseServerListFile, plain        %10.0f us   ratio %.2f\n", parse, parse / reference);
    std::printf("  ParseServerListFile, enciphered   %10.0f us   ratio %.2f\n", enciphered, enciphered / reference);
    std::printf("  start-up configuration files      %10.0f us   ratio %.2f\n", startup, startup / reference);
    std::printf("  list + start-up files             %10.0f us   ratio %.2f (goal <= 2)\n", parse + startup,
                (parse + startup) / reference);
    std::filesystem::remove_all(dir);
    return 0;
}
