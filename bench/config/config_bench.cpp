// Times parsing a 10,000-server list into the model and reading every
// configuration file of start-up, beside a plain pugixml parse of the same
// list in the same run. Reference and ours alternate round by round (the
// one going first changes each round), so that load on the machine and the
// heap's state fall on both alike. Prints the minimum and the median of
// each and their ratios; the goal for list + start-up files is at most 2.
#include "launcher/config/cipher/cipher.h"
#include "launcher/shared/config_ini.h"
#include "launcher/config/display_settings.h"
#include "launcher/config/settings_record.h"
#include "launcher/config/version_record.h"
#include "launcher/config/window_title.h"
#include "launcher/serverlist/server_list_file.h"
#include "platform/os/program_dir.h"
#include "platform/os/text_conv.h"

#include <malloc.h>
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
#include <utility>
#include <vector>

namespace {

constexpr int kAreas = 100;
constexpr int kServersPerArea = 100;
constexpr int kRounds = 61;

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

// How the heap stands when a run starts. Fresh: every free page has been
// given back to the system, so the run's memory is new to the process, as
// at the start-up parse and on the server-list thread's own heap. Reused:
// pages the previous run freed are still there.
enum class Heap { kFresh, kReused };

double Microseconds(const std::function<void()>& work, Heap heap)
{
    if (heap == Heap::kFresh) malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

struct Figures {
    double min = 0;
    double median = 0;
};

Figures Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2]};
}

// One measured piece of work.
struct Subject {
    const char* label;
    std::function<void()> work;
};

// Runs every subject once per round; round r starts with subject r mod n.
// Samples per subject, one per round.
std::vector<std::vector<double>> RunRounds(const std::vector<Subject>& subjects, Heap heap)
{
    std::vector<std::vector<double>> samples(subjects.size());
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            const std::size_t s = (round + i) % subjects.size();
            samples[s].push_back(Microseconds(subjects[s].work, heap));
        }
    }
    return samples;
}

void PrintFigures(const char* label, const Figures& f)
{
    std::printf("  %-34s min %8.0f us  median %8.0f us\n", label, f.min, f.median);
}

void PrintRatio(const char* label, const Figures& ours, const Figures& reference, const char* note = "")
{
    std::printf("  %-34s min %8.0f us  median %8.0f us   ratio min %.2f  median %.2f%s\n", label, ours.min, ours.median,
                ours.min / reference.min, ours.median / reference.median, note);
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
    const std::string encipheredDir = dir + "enciphered/";
    std::filesystem::create_directory(encipheredDir);
    Write(encipheredDir + "ServerList.xml", Encipher(xml));

    std::size_t servers = 0;
    enum { kReference, kPlain, kStartup, kEnciphered };
    const std::vector<Subject> subjects = {
        {"reference pugixml parse",
         [&] {
             pugi::xml_document doc;
             if (!doc.load_file(listPath.c_str())) std::abort();
         }},
        {"ParseServerListFile, plain",
         [&] {
             ServerModel model;
             if (!LoadServerListFile(wxS("ServerList.xml"), model, nullptr)) std::abort();
             servers = 0;
             for (const ServerArea& area : model) servers += area.servers.size();
         }},
        {"start-up configuration files", [&] { ReadStartupFiles(wxString::FromUTF8(dir)); }},
        // The enciphered list is read from a program directory of its own.
        {"ParseServerListFile, enciphered",
         [&] {
             os::SetProgramDirectoryOverride(os::FromUtf8(encipheredDir));
             ServerModel model;
             const bool ok = LoadServerListFile(wxS("ServerList.xml"), model, nullptr);
             os::SetProgramDirectoryOverride(os::FromUtf8(dir));
             if (!ok) std::abort();
         }},
    };

    std::printf("server list: %d areas, %d servers, %zu bytes; %d rounds, reference and ours alternating\n", kAreas,
                kAreas * kServersPerArea, xml.size(), kRounds);
    for (const Heap heap : {Heap::kFresh, Heap::kReused}) {
        const auto samples = RunRounds(subjects, heap);
        if (servers != static_cast<std::size_t>(kAreas * kServersPerArea)) std::abort();
        std::vector<double> listAndStartup;
        for (int i = 0; i < kRounds; ++i) listAndStartup.push_back(samples[kPlain][i] + samples[kStartup][i]);

        std::printf(heap == Heap::kFresh ? "fresh heap (free pages returned to the system before every run):\n"
                                         : "reused heap (the previous run's pages kept):\n");
        const Figures reference = Summarise(samples[kReference]);
        PrintFigures(subjects[kReference].label, reference);
        for (const int s : {kPlain, kEnciphered, kStartup})
            PrintRatio(subjects[s].label, Summarise(samples[s]), reference);
        PrintRatio("list + start-up files", Summarise(listAndStartup), reference, "   (goal <= 2)");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
