/*
 * Reads name = value lines into a TransferSettings that starts with its defaults; a file that
 * cannot be opened yields the defaults, since the first getline fails.
 */
#include "transfer_settings.h"

#include "file_path.h"

#include <cstdlib>
#include <fstream>
#include <strings.h>

namespace liveupdate {
namespace {

std::string Trim(const std::string& s)
{
    size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

TransferSettings ReadTransferSettings(const std::string& path)
{
    TransferSettings settings;
    std::ifstream in(FilePath(path));
    std::string line;
    while (std::getline(in, line)) {
        // Text from the first # or ; is dropped before trimming, so "LowSpeedTime = 45 # seconds"
        // becomes "LowSpeedTime = 45".
        line = Trim(line.substr(0, line.find_first_of("#;")));
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        char* end = nullptr;
        long number = std::strtol(value.c_str(), &end, 10);
        // strtol must consume the whole value: "30s" leaves end on 's' and "-5" is not positive,
        // so both lines are skipped; the names below compare without regard to case.
        if (value.empty() || *end != '\0' || number <= 0) continue;
        if (strcasecmp(name.c_str(), "ConnectTimeout") == 0) settings.connectTimeout = number;
        else if (strcasecmp(name.c_str(), "LowSpeedLimit") == 0) settings.lowSpeedLimit = number;
        else if (strcasecmp(name.c_str(), "LowSpeedTime") == 0) settings.lowSpeedTime = number;
    }
    return settings;
}

}  // namespace liveupdate
