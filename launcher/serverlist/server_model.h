// The server list model: areas in document order, each owning its servers.
// Entries are separate heap objects whose addresses stay fixed while they
// are in the model (list items of the server popup point at them).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

struct ServerEntry {
    wxString name;
    wxString sid;
    wxString port;
    std::int32_t state = 0;
    wxString address;
    wxString chargeIp;
};

struct ServerArea {
    // Moves keep the entries where they are; vectors of areas grow by moving.
    ServerArea() = default;
    ServerArea(ServerArea&&) noexcept = default;
    ServerArea& operator=(ServerArea&&) noexcept = default;

    std::int32_t pid = 0;
    wxString name;
    std::vector<std::unique_ptr<ServerEntry>> servers;
};

using ServerModel = std::vector<ServerArea>;
