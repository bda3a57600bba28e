/*
 * Forwards service queries and commands to the current service manager, passing names and command
 * lines as wide strings.
 */
#include "launcher/service/service_queries.h"

#include "platform/os/service_manager.h"

namespace {
// The stored value is read into a buffer of 130 wide characters.
constexpr std::size_t kMaxImagePathLength = 129;
}  // namespace

std::uint32_t QueryServiceState(const wxString& serviceName)
{
    return os::CurrentServiceManager().QueryState(serviceName.ToStdWstring());
}

std::uint32_t QueryServiceStartType(const wxString& serviceName)
{
    return os::CurrentServiceManager().QueryStartType(serviceName.ToStdWstring());
}

wxString QueryServiceImagePath(const wxString& serviceName)
{
    wxString path(os::CurrentServiceManager().QueryImagePath(serviceName.ToStdWstring()));
    // A stored path over 129 characters is returned empty. The check comes before quotes are
    // stripped, so the quotes of a quoted path count toward the limit.
    if (path.length() > kMaxImagePathLength) return wxString();
    path.Replace(wxS("\""), wxEmptyString);
    return path;
}

void RunHiddenCommand(const wxString& commandLine)
{
    os::CurrentServiceManager().RunCommand(commandLine.ToStdWstring());
}
