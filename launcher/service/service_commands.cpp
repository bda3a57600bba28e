/*
 * Defines the protection service's name, program and description, and builds the service tool
 * command lines that create, describe, start and delete it.
 */
#include "launcher/service/service_commands.h"

const wchar_t* const kProtectionServiceName = L"TarinSafe";
const wchar_t* const kProtectionProgram = L"reRare.exe";
const wchar_t* const kProtectionServiceDescription =
    L"Tarin\u4f20\u5947\u5b89\u5168\u670d\u52a1\uff0c\u4e3aTarin\u4f20\u5947\u6e38\u620f\u8f6f\u4ef6\u7684\u6b63"
    L"\u5e38\u8fd0\u884c\u63d0\u4f9b\u57fa\u7840\u4fdd\u969c\u670d\u52a1\uff0c\u4fdd\u8bc1Tarin\u4f20\u5947\u8f6f"
    L"\u4ef6\u6b63\u5e38\u7684\u8fd0\u884c\uff0c\u4e0d\u53d7\u6076\u610f\u5916\u6302\u548c\u6728\u9a6c\u7684\u7834"
    L"\u574f\u3002";

wxString DeleteServiceCommand(const wxString& serviceName) { return wxS("sc delete ") + serviceName; }

wxString CreateServiceCommand(const wxString& serviceName, const wxString& programDir)
{
    // A double quote in programDir would end the quoted binPath early. The command is returned
    // empty instead, and the caller then skips creation.
    if (programDir.Find('"') != wxNOT_FOUND) return wxString();
    // programDir is joined to the program name directly, so it must end with a separator. Example:
    // "C:\Game\" gives binPath= "C:\Game\reRare.exe". start= auto makes the service start with the
    // system.
    return wxS("sc create ") + serviceName + wxS(" binPath= \"") + programDir + kProtectionProgram +
           wxS("\" displayname= ") + serviceName + wxS(" start= auto");
}

wxString DescribeServiceCommand(const wxString& serviceName, const wxString& description)
{
    return wxS("sc description ") + serviceName + wxS(" \"") + description + wxS("\"");
}

wxString StartServiceCommand(const wxString& serviceName) { return wxS("sc start ") + serviceName; }
