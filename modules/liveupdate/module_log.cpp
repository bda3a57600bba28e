/*
 * Prefixes every record with "LiveUpdate: " and hands it to the host program's function when
 * HostLog finds one; otherwise wxWidgets logs it as an error or a warning.
 */
#include "module_log.h"

#include <wx/log.h>

namespace liveupdate {
namespace {

void Log(bool error, const std::string& text)
{
    const std::string record = "LiveUpdate: " + text;
    if (const LauncherLogFn host = HostLog()) {
        host(error, record.c_str());
    } else if (error) {
        wxLogError(wxS("%s"), wxString::FromUTF8(record));
    } else {
        wxLogWarning(wxS("%s"), wxString::FromUTF8(record));
    }
}

}  // namespace

void LogError(const std::string& text) { Log(true, text); }

void LogWarning(const std::string& text) { Log(false, text); }

}  // namespace liveupdate
