// Limits of the module's HTTP transfers, read from "liveupdate.ini" beside
// the module when that file exists:
//
//   ConnectTimeout = 10    seconds to establish a connection
//   LowSpeedLimit  = 1024  bytes per second below which a transfer stalls
//   LowSpeedTime   = 30    seconds of stall before a transfer is dropped
//
// Lines are "name = value"; "#" and ";" start comments; unknown names and
// values that are no positive number are ignored.
#pragma once

#include <string>

namespace liveupdate {

struct TransferSettings {
    long connectTimeout = 10;
    long lowSpeedLimit = 1024;
    long lowSpeedTime = 30;
};

TransferSettings ReadTransferSettings(const std::string& path);

}  // namespace liveupdate
