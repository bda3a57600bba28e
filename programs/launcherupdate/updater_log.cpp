#include "updater_log.h"

#include <ctime>

namespace selfupdate {

UpdaterLog::~UpdaterLog()
{
    if (fp_) std::fclose(fp_);
}

bool UpdaterLog::Open(const std::string& path)
{
    if (fp_) std::fclose(fp_);
    fp_ = std::fopen(path.c_str(), "w");
    return fp_ != nullptr;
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
