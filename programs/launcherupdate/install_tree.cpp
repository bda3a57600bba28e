#include "install_tree.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace selfupdate {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool CopyBytes(int in, int out)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

bool InstallFile(const fs::path& source, const fs::path& dest, std::string& error)
{
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const fs::path temp = dest.string() + ".lu-new";
    ::unlink(temp.c_str());
    Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    bool ok = out.get() >= 0 && CopyBytes(in.get(), out.get()) && ::fchmod(out.get(), st.st_mode & 07777) == 0 &&
              ::fsync(out.get()) == 0;
    if (out.get() >= 0) ok = out.Close() && ok;
    ok = ok && ::rename(temp.c_str(), dest.c_str()) == 0;
    if (!ok) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
    }
    return ok;
}

bool IsInside(const fs::path& inner, const fs::path& outer)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

}  // namespace

bool CheckDirectories(const std::string& sourceDir, const std::string& targetDir, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(sourceDir, ec)) {
        error = "source directory " + sourceDir + " does not exist";
        return false;
    }
    if (!fs::is_directory(targetDir, ec)) {
        error = "launcher directory " + targetDir + " does not exist";
        return false;
    }
    fs::path source = fs::canonical(sourceDir, ec);
    fs::path target = ec ? fs::path() : fs::canonical(targetDir, ec);
    if (ec) {
        error = "cannot resolve the directories: " + ec.message();
        return false;
    }
    if (IsInside(target, source)) {
        error = "launcher directory " + targetDir + " lies inside the source directory " + sourceDir;
        return false;
    }
    return true;
}

bool InstallTree(const std::string& sourceDir, const std::string& targetDir, UpdaterLog& log)
{
    bool allInstalled = true;
    std::error_code ec;
    const fs::path source(sourceDir);
    const fs::path target(targetDir);
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = fs::relative(it->path(), source, ec);
        if (ec) break;
        const fs::path dest = target / relative;
        fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(status)) {
            std::error_code dirError;
            fs::create_directories(dest, dirError);
            if (dirError) {
                log.Write("cannot create " + dest.string() + ": " + dirError.message());
                allInstalled = false;
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!fs::is_regular_file(status)) {
            log.Write("skipped (not a regular file): " + relative.string());
            continue;
        }
        std::string error;
        if (InstallFile(it->path(), dest, error)) {
            log.Write("installed " + relative.string());
        } else {
            log.Write("cannot install " + relative.string() + ": " + error);
            allInstalled = false;
        }
    }
    if (ec) {
        log.Write("cannot walk " + sourceDir + ": " + ec.message());
        allInstalled = false;
    }
    return allInstalled;
}

}  // namespace selfupdate
