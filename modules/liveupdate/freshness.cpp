/*
 * Decides whether a fetched manifest may be acted on, and whether accepting it would change what
 * is recorded as accepted. IsFresh gathers every rule the manifest breaks, not just the first,
 * into one semicolon-joined reason. RaisesAccepted compares the same serial and digest against the
 * record.
 */
#include "freshness.h"

#include <vector>

namespace liveupdate {

bool IsFresh(const Manifest& manifest, const std::string& manifestSha256, const std::optional<AcceptedManifest>& accepted,
             std::int64_t now, std::string& reason)
{
    std::vector<std::string> broken;
    if (!manifest.serial) {
        broken.push_back("it has no serial");
    } else if (accepted && *manifest.serial < accepted->serial) {
        // Only a strictly lower serial is rejected here. An equal serial falls through to the
        // digest comparison, and a higher one passes.
        broken.push_back("its serial " + std::to_string(*manifest.serial) + " is lower than " +
                         std::to_string(accepted->serial) + ", the highest this installation has accepted");
    } else if (accepted && *manifest.serial == accepted->serial && !accepted->sha256.empty() &&
               manifestSha256 != accepted->sha256) {
        // This is reached only when the record has a digest. An equal serial recorded without one
        // passes, and RaisesAccepted then reports that the digest should be filled in.
        broken.push_back("its serial " + std::to_string(*manifest.serial) +
                         " is that of the manifest this installation accepted, but its bytes differ from that "
                         "manifest's (every new manifest needs a higher serial)");
    }
    if (!manifest.expires) {
        broken.push_back("it has no expiry time");
    } else if (now >= *manifest.expires) {
        broken.push_back("it expired at " + FormatUtcTime(*manifest.expires) + " (now " + FormatUtcTime(now) + ")");
    }
    reason.clear();
    // Example: with no serial and no expiry, reason is "it has no serial; it has no expiry time".
    // With nothing broken, reason ends empty.
    for (size_t i = 0; i < broken.size(); ++i) reason += (i ? "; " : "") + broken[i];
    return broken.empty();
}

bool RaisesAccepted(const Manifest& manifest, const std::string& manifestSha256,
                    const std::optional<AcceptedManifest>& accepted)
{
    if (!manifest.serial) return false;
    // Example: accepted serial 7 and manifest serial 8 gives true. Serial 7 against 7 falls
    // through to the digest case below.
    if (!accepted || *manifest.serial > accepted->serial) return true;
    // A serial an older module recorded alone gets its manifest's digest.
    return *manifest.serial == accepted->serial && accepted->sha256.empty() && !manifestSha256.empty();
}

}  // namespace liveupdate
