#include "file_io.h"

#include "platform/os/replace_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace updatetool {

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode, bool exclusive,
                         std::string& error)
{
    struct stat st {};
    if (exclusive && ::lstat(path.c_str(), &st) == 0) {
        error = path + " exists already; it is not overwritten";
        return false;
    }
    os::ReplaceOptions options{static_cast<mode_t>(mode), !exclusive};
    options.tempSuffix = ".tmp-" + std::to_string(::getpid());
    if (!os::WriteFileReplacing(path, bytes, options)) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace updatetool
