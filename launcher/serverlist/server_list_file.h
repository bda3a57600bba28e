// Reading "ServerList.xml" (plain, or enciphered with the configuration
// cipher) into the server list model.
#pragma once

#include "server_model.h"

#include <wx/string.h>

#include <functional>

namespace DuiLib {
class CMarkupNode;
}

// The areas and servers below root (an element named "tarin"), in
// document order.
ServerModel ReadServerList(const DuiLib::CMarkupNode& root);

// Parses the program directory's file name, deciphering it into name +
// ".tmp" when it is not plain XML. A root element named other than "tarin" leaves model as it was.
// Otherwise beforeReplace runs and model takes the file's areas. False when
// nothing could be read; model is then unchanged.
bool LoadServerListFile(const wxString& name, ServerModel& model, const std::function<void()>& beforeReplace);
