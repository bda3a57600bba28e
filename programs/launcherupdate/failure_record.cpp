/*
 * Keeps the handed version.ini as the failure record in the launcher directory, or removes that
 * record. The record is written under a temporary name and committed over its final name.
 */
#include "failure_record.h"

#include "self_update_journal.h"
#include "utf8_path.h"

#include "platform/os/replace_file.h"
#include "platform/os/text_conv.h"
#include "platform/os/whole_file.h"

#include <cerrno>
#include <cstring>

namespace selfupdate {

bool RecordFailure(const std::string& sourceDir, const os::TreeRoot& target, UpdaterLog& log)
{
    os::FileBytes versions;
    // Any read failure, not only a missing file, counts as nothing to record and succeeds.
    if (!os::ReadWholeFile(os::FromUtf8(sourceDir + kHandedVersions), versions)) return true;
    os::ReplacementFile record;
    const std::string name = kFailureRecord;
    // Written as name + ".~new" with mode 0644 and committed with content and name made durable;
    // all three steps must succeed.
    if (record.Create(target.Dir(), name, name + ".~new", 0644) && record.WriteAll(versions.view()) &&
        record.Commit(os::Durability::kContentAndName)) {
        log.Write("recorded in " + NativeText(target.Path()) + name +
                  ": the launcher does not hand this launcher package over again");
        return true;
    }
    // errno is whatever the first failing step left.
    log.Write("cannot write " + NativeText(target.Path()) + name + ": " + std::strerror(errno));
    return false;
}

void ClearFailureRecord(const os::TreeRoot& target, UpdaterLog& log)
{
    // A record that is already absent (ENOENT) counts as removed and is not logged.
    if (target.Dir().RemoveFile(kFailureRecord) || errno == ENOENT) return;
    log.Write("cannot remove " + NativeText(target.Path()) + kFailureRecord + ": " + std::strerror(errno));
}

}  // namespace selfupdate
