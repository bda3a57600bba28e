/*
 * Prepares a program directory and the content the loopback server hands out. ServeDefaultContent
 * registers a server list and three HTML panels on a LoopbackServer. WriteDefaultConfiguration
 * writes ini files whose addresses all come from that server's Url, so the server must already be
 * bound. The two copy functions take files from the build's LAUNCHER_PROGRAM_DIR. WriteTextFile
 * writes every generated file.
 */
#include "program_files.h"

#include "loopback_server.h"

#include <fstream>
#include <stdexcept>

namespace e2e {

namespace {

const char* const kServerList = R"(<?xml version="1.0" encoding="UTF-8"?>
<tarin>
  <area pid="1" name="推荐">
    <server sid="101" name="风暴要塞" address="127.0.0.1" port="7101" chargeIp="127.0.0.1" state="1"/>
    <server sid="102" name="月影山谷" address="127.0.0.1" port="7102" chargeIp="127.0.0.1" state="1"/>
  </area>
  <area pid="2" name="电信">
    <server sid="201" name="烈焰平原" address="127.0.0.1" port="7201" chargeIp="127.0.0.1" state="2"/>
  </area>
  <area pid="3" name="网通">
    <server sid="301" name="霜雪高地" address="127.0.0.1" port="7301" chargeIp="127.0.0.1" state="1"/>
  </area>
</tarin>
)";

// Wraps a heading and ready-made li items in a complete page; both arguments are inserted as HTML
// without escaping.
std::string Page(const std::string& heading, const std::string& items)
{
    return R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body{margin:0;padding:10px 14px;background:#0d0f18;color:#e8d8b0;font:13px "WenQuanYi Zen Hei",sans-serif}
h1{font-size:15px;color:#e8c272;margin:0 0 8px;border-bottom:1px solid #4a3a22;padding-bottom:6px}
li{margin:4px 0;list-style:none}li:before{content:"\25C6  ";color:#c9a25a}ul{padding:0;margin:0}
</style></head><body><h1>)" +
           heading + "</h1><ul>" + items + "</ul></body></html>";
}

}  // namespace

void ServeDefaultContent(LoopbackServer& web)
{
    // UTF-8 is declared in the Content-Type as well as in each page's meta tag.
    const std::string html = "text/html; charset=utf-8";
    web.Serve("/ServerList.xml", kServerList, "application/xml");
    web.Serve("/top.html", Page("冬季版本「霜雪高地」今日开启", "<li>全新地图与团队副本同步上线</li>"), html);
    web.Serve("/left.html",
              Page("新闻公告", "<li>12月14日停机维护公告</li><li>新服「霜雪高地」开放</li><li>冬季活动奖励说明</li>"),
              html);
    web.Serve("/right.html",
              Page("游戏活动", "<li>登录送坐骑：雪原狼</li><li>公会争霸赛报名开始</li><li>充值返利活动</li>"), html);
}

std::string DefaultWebIni(const LoopbackServer& web)
{
    std::string text = "[Web]\n";
    // Several keys share a page. ServeDefaultContent registers none of /, /recharge, /register,
    // /bbs or /404, so those answer 404 unless a test serves them.
    const std::pair<const char*, const char*> pages[] = {
        {"WebsiteUrl", "/"},          {"RechargeUrl", "/recharge"}, {"RegisterUrl", "/register"},
        {"BBSUrl", "/bbs"},           {"Web404Url", "/404"},        {"TopUrl", "/top.html"},
        {"Top600Url", "/top.html"},   {"RightUrl", "/right.html"},  {"Right600Url", "/right.html"},
        {"LeftUrl", "/left.html"},    {"Left600Url", "/left.html"},
    };
    for (const auto& [key, path] : pages) text += std::string(key) + "=" + web.Url(path) + "\n";
    return text;
}

void CopyBuiltLauncher(const std::filesystem::path& programDir)
{
    // LAUNCHER_PROGRAM_DIR is a compile-time definition naming the build's program directory.
    const std::filesystem::path built = LAUNCHER_PROGRAM_DIR;
    // copy_file without options throws when the target already exists or a listed file is missing
    // from the build, so this suits only a fresh directory.
    for (const char* name : {"launcher", "bt.dat", "duilib_webview.so", "Register.dll", "tn.exe"})
        std::filesystem::copy_file(built / name, programDir / name);
}

void CopyBuiltInstallation(const std::filesystem::path& programDir)
{
    // Only regular files at the top level are copied; subdirectories are skipped, and existing
    // files are overwritten.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(LAUNCHER_PROGRAM_DIR)) {
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), programDir / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

void WriteTextFile(const std::filesystem::path& path, const std::string& content)
{
    // Binary mode writes the \n line ends exactly as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // The stream state is checked once after writing, which catches a failed open as well as a
    // failed write.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteDefaultConfiguration(const std::filesystem::path& programDir, const LoopbackServer& web)
{
    const auto write = [&](const char* name, const std::string& content) { WriteTextFile(programDir / name, content); };
    const std::string list = web.Url("/ServerList.xml");
    // tn.ini and Do.ini point at the same server list URL. ServeDefaultContent registers no
    // /update/version.xml, so that address answers 404 unless a test serves it.
    write("tn.ini", "[Setup]\nServerListUrl=" + list + "\nVersion=1.0.0\nLVersion=1\n");
    write("version.ini", "[Version]\nVersion=1.0.0\nLVersion=1\n");
    write("resolution.ini", "[Setting]\nFullScreen=0\nResolution=1\nVoice=1\n");
    write("Do.ini", "[Addr]\nServerListUrl1=" + list + "\nServerListUrl2=\nUpdateVersionUrl1=" +
                        web.Url("/update/version.xml") + "\nUpdateVersionUrl2=\nCDNUpdateVersionUrl=\n");
    write("web.ini", DefaultWebIni(web));
}

}  // namespace e2e
