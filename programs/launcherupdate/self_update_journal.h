// Where launcherupdate.exe keeps the state of an installation in progress,
// in the launcher's directory, and what it hands back. Shared with the
// launcher, whose start-up completes or undoes an installation that was cut
// short, and which hands the new versions over with the package.
#pragma once

namespace selfupdate {

constexpr const char* kJournalName = "launcherupdate.journal";
// Appended to a file's name for its new content until the installation
// commits.
constexpr const char* kStageSuffix = ".lu-new";
// The launcher's download directory. After a failed installation
// launcherupdate.exe removes its package from there: a launcher that
// records LVersion before it hands over (older ones did) would otherwise
// hand the same package over at every start.
constexpr const char* kDownloadDir = "temp";
// The launcher writes the versions of the installation with the new LVersion
// into the unpacked package under this name, so that they are installed in
// the same one change as the launcher files.
constexpr const char* kHandedVersions = "version.ini";
// The handed "version.ini" of a package whose installation failed (see
// failure_record.h).
constexpr const char* kFailureRecord = "launcherupdate.failed";

}  // namespace selfupdate
