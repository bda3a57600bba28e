// Reading "ServerList.xml" (plain, or enciphered with the configuration
// cipher) into the server list model.
#pragma once

#include "server_model.h"

#include "platform/os/whole_file.h"

#include <wx/string.h>

#include <functional>

// What the text of a server list file held.
enum class ServerListText {
    kAreas,        // a list: its areas and servers
    kForeignRoot,  // well-formed, with a root element not named "tarin"
    kNotXml,       // not well-formed XML
};

// Reads the areas and servers of text into model, in document order; model
// is changed only for kAreas.
ServerListText ReadServerList(const os::FileBytes& text, ServerModel& model);

// Parses the program directory's file name, deciphering it when it is not
// plain XML. A root element named other than "tarin" leaves model as it was.
// Otherwise beforeReplace runs and model takes the file's areas. False when
// nothing could be read; model is then unchanged.
bool LoadServerListFile(const wxString& name, ServerModel& model, const std::function<void()>& beforeReplace);
