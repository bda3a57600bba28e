/*
 * Maps the outcome of the staged self-update recovery onto the launcher's self-update states.
 */
#include "launcher/update/self_update_recovery.h"

#include "platform/os/staged_replace.h"
#include "programs/launcherupdate/self_update_journal.h"

namespace install {

SelfUpdateState RecoverSelfUpdate(const os::TreeRoot& root)
{
    switch (os::RecoverStagedReplace(root, selfupdate::kJournalName, selfupdate::kStageSuffix)) {
    case os::StagedRecovery::kBusy: return SelfUpdateState::kBusy;
    case os::StagedRecovery::kFailed: return SelfUpdateState::kFailed;
    case os::StagedRecovery::kRolledForward: return SelfUpdateState::kCompleted;
    // A rollback reports kNothing, the same as no journal: the old launcher files stay in place.
    case os::StagedRecovery::kNothing:
    case os::StagedRecovery::kRolledBack: break;
    }
    return SelfUpdateState::kNothing;
}

}  // namespace install
