#include "freshness.h"

#include <vector>

namespace liveupdate {

bool IsFresh(const Manifest& manifest, std::optional<std::uint64_t> highestAccepted, std::int64_t now,
             std::string& reason)
{
    std::vector<std::string> broken;
    if (!manifest.serial) {
        broken.push_back("it has no serial");
    } else if (highestAccepted && *manifest.serial < *highestAccepted) {
        broken.push_back("its serial " + std::to_string(*manifest.serial) + " is lower than " +
                         std::to_string(*highestAccepted) + ", the highest this installation has accepted");
    }
    if (!manifest.expires) {
        broken.push_back("it has no expiry time");
    } else if (now >= *manifest.expires) {
        broken.push_back("it expired at " + FormatUtcTime(*manifest.expires) + " (now " + FormatUtcTime(now) + ")");
    }
    reason.clear();
    for (size_t i = 0; i < broken.size(); ++i) reason += (i ? "; " : "") + broken[i];
    return broken.empty();
}

}  // namespace liveupdate
