#include "file_io.h"

#include "platform/os/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    os::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) {
        error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        ssize_t n = ::write(fd.Get(), p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    ok = ok && ::fsync(fd.Get()) == 0;
    ok = fd.Close() && ok;
    if (ok && exclusive) {
        // link fails when the name appeared meanwhile; rename would replace it.
        ok = ::link(temp.c_str(), path.c_str()) == 0;
        ::unlink(temp.c_str());
    } else if (ok) {
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
    }
    return ok;
}

}  // namespace updatetool
