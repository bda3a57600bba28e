/*
 * Builds a HandOver from the given arguments and the Setup keys of tn.ini in the program
 * directory. A missing or unreadable file returns the arguments alone, and each missing key leaves
 * its field empty.
 */
#include "hand_over.h"

#include "platform/os/program_dir.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

namespace gameclient {

HandOver ReadHandOver(const std::wstring& arguments)
{
    HandOver out;
    out.arguments = arguments;
    // The launcher writes "tn.ini" as UTF-8.
    const wxString path = wxString(os::ProgramDirectory()) + wxS("tn.ini");
    if (!wxFileName::FileExists(path)) return out;
    wxFileInputStream stream(path);
    if (!stream.IsOk()) return out;
    wxFileConfig config(stream, wxMBConvUTF8());
    wxString value;
    // Read returns false for an absent key and the field is then left as it was, so a previous
    // value never leaks into the next field.
    if (config.Read(wxS("Setup/ServerAddr"), &value)) out.serverAddr = value.ToStdWstring();
    if (config.Read(wxS("Setup/ServerPort"), &value)) out.serverPort = value.ToStdWstring();
    if (config.Read(wxS("Setup/ServerSid"), &value)) out.serverSid = value.ToStdWstring();
    return out;
}

}  // namespace gameclient
