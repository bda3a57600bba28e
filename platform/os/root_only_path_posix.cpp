#include "root_only_path.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace os {
namespace {

// One entry, not followed if it is a link: a link's own mode means
// nothing, but who owns it decides who may point it elsewhere.
bool CheckEntry(const std::string& path, std::string& why)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        why = path + " cannot be examined";
        return false;
    }
    if (st.st_uid != 0) {
        why = path + " belongs to user " + std::to_string(st.st_uid) + ", not to root";
        return false;
    }
    if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = path + " is writable by group or others";
        return false;
    }
    return true;
}

// path and every directory above it, up to "/".
bool CheckChain(std::string path, std::string& why)
{
    for (;;) {
        if (!CheckEntry(path, why)) return false;
        if (path == "/") return true;
        const std::size_t slash = path.find_last_of('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

bool OnlyRootCanChange(const std::string& path, std::string& why)
{
    if (path.empty() || path[0] != '/') {
        why = "\"" + path + "\" is not an absolute path";
        return false;
    }
    const std::unique_ptr<char, FreeDeleter> real(::realpath(path.c_str(), nullptr));
    struct stat st {};
    if (!real || ::stat(real.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = path + " is not a file";
        return false;
    }
    return CheckChain(path, why) && CheckChain(real.get(), why);
}

}  // namespace os
