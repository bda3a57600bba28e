#include "updater_log.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace selfupdate {

UpdaterLog::~UpdaterLog()
{
    if (fp_) std::fclose(fp_);
}

bool UpdaterLog::Open(const std::string& path)
{
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
    // Writable by the player alone, whatever the umask or an earlier run
    // left; never written through a link planted under its name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (::fchmod(fd, 0644) != 0 || !(fp_ = ::fdopen(fd, "w"))) {
        ::close(fd);
        return false;
    }
    return true;
}

void UpdaterLog::Write(const std::string& text)
{
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "launcherupdate: %s\n", text.c_str());
    if (fp_) {
        std::fprintf(fp_, "%s %s\n", stamp, text.c_str());
        std::fflush(fp_);
    }
}

}  // namespace selfupdate
