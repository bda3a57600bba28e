/*
 * Checks, recovers and installs the launcher files as one staged change, and removes the package
 * after a failure. CheckDirectories validates the paths, and RecoverInstallation settles any
 * journaled change left from a crash before InstallTree starts a new one. InstallTree lists the
 * source, plans new directories and files, stages each file with a sanitised mode, then commits.
 * DiscardPackage acts only on sources lying in the target's download directory.
 */
#include "install_tree.h"

#include "self_update_journal.h"
#include "utf8_path.h"

#include "platform/os/file_modes.h"
#include "platform/os/process_list.h"
#include "platform/os/staged_replace.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace selfupdate {
namespace {

// True when inner is outer or lies below it. Compared by file identity, as
// one directory has many spellings (case and separators on Windows, links).
bool IsInside(const fs::path& inner, const fs::path& outer)
{
    os::EntryStatus outerStatus;
    // Both paths are resolved through links; an outer that cannot be read is never an ancestor.
    if (!os::PathStatus(outer.native(), outerStatus, true)) return false;
    // Walks up inner's parents by identity, e.g. inner /g/a/b and outer /g checks /g/a/b, /g/a,
    // then /g, which matches. It stops after checking the root, which has no relative part.
    for (fs::path p = inner;; p = p.parent_path()) {
        os::EntryStatus st;
        if (os::PathStatus(p.native(), st, true) && st.identity == outerStatus.identity) return true;
        if (!p.has_relative_path()) return false;
    }
}

// The source tree: directories (parents first) and regular files, as
// names relative to the source.
bool ListSource(const fs::path& source, std::vector<std::string>& directories, std::vector<std::string>& files,
                UpdaterLog& log)
{
    std::error_code ec;
    // One error_code serves the walk, relative and symlink_status, so any failure ends the loop
    // and makes the listing fail. A directory is listed before its contents.
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = Utf8Text(fs::relative(it->path(), source, ec));
        if (ec) break;
        // symlink_status does not follow links, so a link (even to a directory) falls into the
        // skipped branch.
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(status)) {
            directories.push_back(relative);
        } else if (fs::is_regular_file(status)) {
            files.push_back(relative);
        } else {
            log.Write("skipped (not a regular file): " + relative);
        }
    }
    if (ec) log.Write("cannot walk " + Utf8Text(source) + ": " + ec.message());
    return !ec;
}

// Windows removes no file of a running program, but renames one: when the
// launcher started this program from the package, its file moves up into
// the download directory, which the launcher empties at its next start.
// False when it does not lie in the package or cannot be moved.
bool MoveOwnFileOutOf(const fs::path& package, const fs::path& root, const os::TreeRoot& target)
{
    std::error_code ec;
    const fs::path own = fs::canonical(Utf8Path(os::ExecutablePath(os::CurrentProcessId())), ec);
    if (ec) return false;
    const fs::path relative = own.lexically_relative(root);
    const fs::path inPackage = relative.lexically_relative(package);
    // Example: root /g and own /g/temp/pkg/lu give relative temp/pkg/lu and inPackage lu. A file
    // outside the package yields an empty path or one starting with "..", and nothing is moved.
    if (relative.empty() || inPackage.empty() || *inPackage.begin() == "..") return false;
    // The process id keeps the names from different runs apart.
    const std::string aside = std::string(kDownloadDir) + "/launcherupdate-" +
                              std::to_string(os::CurrentProcessId()) + ".old";
    return target.Rename(Utf8Text(relative), aside);
}

}  // namespace

bool CheckDirectories(const std::string& sourceDir, const std::string& targetDir, std::string& error)
{
    std::error_code ec;
    // An error while checking counts as the directory not existing.
    if (!fs::is_directory(Utf8Path(sourceDir), ec)) {
        error = "source directory " + sourceDir + " does not exist";
        return false;
    }
    if (!fs::is_directory(Utf8Path(targetDir), ec)) {
        error = "launcher directory " + targetDir + " does not exist";
        return false;
    }
    fs::path source = fs::canonical(Utf8Path(sourceDir), ec);
    // The target is resolved only when the source was, so ec reports the first failure.
    fs::path target = ec ? fs::path() : fs::canonical(Utf8Path(targetDir), ec);
    if (ec) {
        error = "cannot resolve the directories: " + ec.message();
        return false;
    }
    // IsInside also matches equal directories, so a target equal to the source is refused too.
    if (IsInside(target, source)) {
        error = "launcher directory " + targetDir + " lies inside the source directory " + sourceDir;
        return false;
    }
    return true;
}

bool RecoverInstallation(const os::TreeRoot& target, UpdaterLog& log)
{
    switch (os::RecoverStagedReplace(target, kJournalName, kStageSuffix)) {
    case os::StagedRecovery::kNothing: return true;
    case os::StagedRecovery::kRolledBack: log.Write("an interrupted installation was undone"); return true;
    case os::StagedRecovery::kRolledForward: log.Write("an interrupted installation was completed"); return true;
    // A busy installation is refused without an errno text, as nothing failed.
    case os::StagedRecovery::kBusy: log.Write("another process is installing into " + NativeText(target.Path())); return false;
    case os::StagedRecovery::kFailed: break;
    }
    log.Write(std::string("cannot recover the interrupted installation: ") + std::strerror(errno));
    return false;
}

bool InstallTree(const std::string& sourceDir, const os::TreeRoot& target, UpdaterLog& log)
{
    const fs::path source = Utf8Path(sourceDir);
    std::vector<std::string> directories, files, newDirectories;
    if (!ListSource(source, directories, files, log)) return false;
    for (const std::string& dir : directories) {
        os::EntryStatus st;
        // Existing directories are reused and only missing ones are planned. An entry of another
        // type there fails with the EEXIST text before anything is changed.
        if (!target.StatEntry(dir, st)) {
            newDirectories.push_back(dir);
        } else if (!st.IsDirectory()) {
            log.Write("cannot create " + NativeText(target.Path()) + dir + ": " + std::strerror(EEXIST));
            return false;
        }
    }

    os::StagedReplace change(target, kJournalName, kStageSuffix);
    if (!change.Plan(newDirectories, files)) {
        log.Write("cannot start the installation in " + NativeText(target.Path()) + ": " + std::strerror(errno));
        return false;
    }
    if (!change.MakeDirectories()) {
        log.Write(std::string("cannot create the new directories: ") + std::strerror(errno));
        // Before Commit, Abandon drops what was staged so far.
        change.Abandon();
        return false;
    }
    for (const std::string& file : files) {
        // A file's mode in the installation: without write access for group
        // and others (whoever may change the launcher's files could run
        // anything as the player, or as root), and without set-id bits.
        const os::FileHandle in = os::OpenFileForReading((source / Utf8Path(file)).native(), false);
        os::EntryStatus st;
        if (!in || !os::StatusOf(in, st) || !change.Stage(file, in, os::InstalledMode(st.permissions))) {
            log.Write("cannot install " + file + ": " + std::strerror(errno));
            change.Abandon();
            return false;
        }
    }
    if (!change.Commit()) {
        log.Write(std::string("cannot complete the installation: ") + std::strerror(errno));
        return false;
    }
    // Files are logged only after the commit, so the log never lists files that did not become
    // live.
    for (const std::string& file : files) log.Write("installed " + file);
    return true;
}

bool DiscardPackage(const std::string& sourceDir, const os::TreeRoot& target, UpdaterLog& log)
{
    std::error_code ec;
    const fs::path source = fs::canonical(Utf8Path(sourceDir), ec);
    // A closed target or a failed resolve means there is nothing safe to compare, so the package
    // is left and the result is true.
    const fs::path root = ec || !target.IsOpen() ? fs::path() : fs::canonical(fs::path(target.Path()), ec);
    if (ec || root.empty()) return true;
    const fs::path relative = source.lexically_relative(root);
    auto first = relative.begin();
    // The source must be the download directory plus at least one more part, e.g. temp/pkg. The
    // download directory itself, or anything outside it, is left alone.
    if (first == relative.end() || *first != kDownloadDir || std::next(first) == relative.end()) return true;
    std::string leaf;
    const os::Directory parent = target.OpenParent(Utf8Text(relative), leaf);
    // If the first removal fails, this program's own file is moved out of the package and the
    // removal is tried once more.
    const bool removed = parent && (os::RemoveTree(parent, leaf) ||
                                    (MoveOwnFileOutOf(relative, root, target) && os::RemoveTree(parent, leaf)));
    if (!removed) {
        log.Write("cannot remove " + sourceDir + ": " + std::strerror(errno) +
                  "; the launcher will hand the package over again at its next start");
        return false;
    }
    log.Write("removed " + sourceDir + ": the installation failed, and the package left there would be handed "
              "over again at every start of the launcher");
    return true;
}

}  // namespace selfupdate
