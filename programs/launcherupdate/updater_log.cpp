#include "updater_log.h"

#include "platform/os/local_time.h"
#include "platform/os/new_file.h"

#include <ctime>

namespace selfupdate {

UpdaterLog::~UpdaterLog()
{
    if (fp_) std::fclose(fp_);
}

bool UpdaterLog::Open(const os::Directory& dir, const std::string& name)
{
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
    // Writable by the player alone, whatever the umask or an earlier run
    // left; never written through a link planted under its name (the
    // directory opens no link).
    const os::FileHandle file = dir.OpenFile(name, os::FileAccess::kWrite, os::Creation::kOpenOrCreate, 0644);
    if (!file || !os::SetPermissions(file, 0644) || !os::Truncate(file, 0)) return false;
    fp_ = os::StreamOnDuplicate(file, "wb");
    return fp_ != nullptr;
}

void UpdaterLog::Write(const std::string& text)
{
    char stamp[32] = "";
    std::tm local{};
    if (os::LocalTime(std::time(nullptr), local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "launcherupdate: %s\n", text.c_str());
    if (fp_) {
        std::fprintf(fp_, "%s %s\n", stamp, text.c_str());
        std::fflush(fp_);
    }
}

}  // namespace selfupdate
