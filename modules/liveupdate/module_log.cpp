#include "module_log.h"

#include <wx/log.h>

namespace liveupdate {

void LogError(const std::string& text) { wxLogError(wxS("LiveUpdate: %s"), wxString::FromUTF8(text)); }

void LogWarning(const std::string& text) { wxLogWarning(wxS("LiveUpdate: %s"), wxString::FromUTF8(text)); }

}  // namespace liveupdate
