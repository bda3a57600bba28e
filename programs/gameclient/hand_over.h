// What the launcher hands the game client: its arguments and the server it
// chose, in "tn.ini".
#pragma once

#include <string>

namespace gameclient {

struct HandOver {
    std::wstring arguments;
    std::wstring serverAddr;
    std::wstring serverPort;
    std::wstring serverSid;
};

// The arguments as given and the "Setup" server keys of "tn.ini" in the
// program directory (empty when missing).
HandOver ReadHandOver(const std::wstring& arguments);

}  // namespace gameclient
