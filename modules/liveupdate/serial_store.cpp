#include "serial_store.h"

#include "platform/os/replace_file.h"
#include "platform/os/text_conv.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace liveupdate {

bool ReadAcceptedSerial(const std::string& path, std::optional<std::uint64_t>& serial, std::string& problem)
{
    serial.reset();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return true;
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    char text[32] = {};
    in.read(text, sizeof text - 1);
    std::string line(text, static_cast<size_t>(in.gcount()));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line.size() > 19 || line.find_first_not_of("0123456789") != std::string::npos) {
        problem = path + " holds no serial";
        return false;
    }
    serial = std::strtoull(line.c_str(), nullptr, 10);
    return true;
}

bool StoreAcceptedSerial(const std::string& path, std::uint64_t serial)
{
    return os::ReplaceFileContent(os::FromUtf8(path), std::to_string(serial) + "\n");
}

}  // namespace liveupdate
