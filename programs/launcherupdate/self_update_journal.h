// Where launcherupdate.exe keeps the state of an installation in progress,
// in the launcher's directory. Shared with the launcher, whose start-up
// completes or undoes an installation that was cut short.
#pragma once

namespace selfupdate {

constexpr const char* kJournalName = "launcherupdate.journal";
// Appended to a file's name for its new content until the installation
// commits.
constexpr const char* kStageSuffix = ".lu-new";

}  // namespace selfupdate
