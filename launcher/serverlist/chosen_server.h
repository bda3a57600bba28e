// ChosenServer: the game server picked for the next start. The update
// panel and the server popup write it on the UI thread; the enter-game
// action and the update driver (on its own thread) read it.
#pragma once

#include <wx/string.h>

struct ServerChoice {
    wxString address;
    wxString port;
    wxString chargeIp;
    wxString sid;

    // All four texts are set: the start button may be enabled.
    bool IsComplete() const { return !address.empty() && !port.empty() && !chargeIp.empty() && !sid.empty(); }
};

namespace ChosenServer {
// A copy of the current choice; whole, never half-written.
ServerChoice Get();
void Set(const ServerChoice& choice);
}  // namespace ChosenServer
