// Where launcherupdate.exe keeps the state of an installation in progress,
// in the launcher's directory. Shared with the launcher, whose start-up
// completes or undoes an installation that was cut short.
#pragma once

namespace selfupdate {

constexpr const char* kJournalName = "launcherupdate.journal";
// Appended to a file's name for its new content until the installation
// commits.
constexpr const char* kStageSuffix = ".lu-new";
// The launcher's download directory. A package left unpacked below it that
// the launcher's directory does not hold was cut short by a kill: the
// launcher's start-up offers it again. After a failed installation
// launcherupdate.exe removes its package from there, so that a lasting
// failure does not hand the same package over at every start.
constexpr const char* kDownloadDir = "temp";

}  // namespace selfupdate
