#include "launcher/install/package_walk.h"

#include "launcher/runlog.h"
#include "launcher/install/deletion_list.h"
#include "launcher/install/file_copy.h"
#include "launcher/install/file_size.h"
#include "launcher/install/folder_copy.h"
#include "launcher/install/fs_path.h"
#include "launcher/install/install_dir.h"
#include "launcher/install/install_recovery.h"
#include "launcher/install/install_reset.h"
#include "launcher/install/install_state.h"
#include "launcher/install/pack_merge.h"
#include "launcher/install/tree_bytes.h"
#include "platform/os/entry_status.h"
#include "platform/os/text_conv.h"

#include <wx/dir.h>

#include <algorithm>
#include <array>

namespace install {
namespace {

// Files whose failed copy does not stop the installation: libraries that a
// running protection component may hold open.
constexpr std::array<const wchar_t*, 10> kToleratedCopyFailures = {
    L"linkpipe.dll", L"linkpipe64.dll", L"linkpipe32.dll", L"linkpipe2.dll", L"corewall.dll",
    L"chatshield.dll", L"drvgate.dll", L"rerare.exe", L"rerare.dll", L"linkpipe3.dll",
};

bool IsToleratedCopyFailure(const wxString& lowerPath)
{
    for (const wchar_t* name : kToleratedCopyFailures) {
        if (lowerPath.EndsWith(name)) return true;
    }
    return false;
}

wxString WithoutTrailingSeparator(wxString path)
{
    while (path.length() > 1 && path.EndsWith(wxS("/"))) path.RemoveLast();
    return path;
}

void ReportProgress(const InstallTarget& target)
{
    // With nothing to count the percentage is undefined; the bar stays.
    if (!target.reportProgress || target.totalInstallBytes == 0) return;
    // Directories count a byte each on top of the measured total, so the
    // count may pass it: the bar stops at 100 %.
    const std::uint32_t done = std::min(target.installedBytes, target.totalInstallBytes);
    const float percentage = static_cast<float>(done) / static_cast<float>(target.totalInstallBytes) * 100.0f;
    target.reportProgress(percentage);
}

void CountAndReport(const InstallTarget& target, const wxString& path)
{
    target.installedBytes += pack::FileSize(path, target.log) >> target.progressShift;
    ReportProgress(target);
}

// A new directory is copied whole: its files count toward the progress as
// they were measured. (The size probe would answer 1 for a directory and
// write the error record of a missing file on every healthy update.)
void CountDirectoryAndReport(const InstallTarget& target, const wxString& path)
{
    std::uint64_t bytes = 0;
    if (!TreeBytes(path, bytes)) bytes = 1;
    target.installedBytes += static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes >> target.progressShift, 0xFFFFFFFFu));
    ReportProgress(target);
}

bool IsDirectory(const wxString& path)
{
    os::EntryStatus st;
    return os::PathStatus(FsPath(path).native(), st) && st.IsDirectory();
}

bool HasEntries(const wxString& path)
{
    wxDir dir;
    if (!dir.Open(path)) return false;
    wxString name;
    return dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
}

// The path of fullPath below rootDir: what follows the root and one separator.
wxString PackageRelative(const wxString& fullPath, const wxString& rootDir, const wxString& name)
{
    const std::size_t at = fullPath.find(rootDir);
    if (at == wxString::npos || at + rootDir.length() + 1 > fullPath.length()) return name;
    return fullPath.Mid(at + rootDir.length() + 1);
}

bool InstallFile(const InstallTarget& target, InstallDir& dir, const wxString& fullPath, const std::string& relative,
                 bool plainIndexCopy)
{
    // Special files are recognised by the lower-cased name; every file is
    // still opened and copied by its real name.
    const wxString lower = fullPath.Lower();
    if (target.log) target.log->Message(LOCATED_TEXT("%s(%d):process file is %s!", lower));

    if (lower.EndsWith(wxS(".i")) && !plainIndexCopy) {
        const bool loginIndex = lower.EndsWith(wxS("/login.dat.i"));
        CountAndReport(target, fullPath);
        return loginIndex ? pack::MergeDataFiles(dir, fullPath, relative, target.log)
                          : pack::PatchIndexFile(dir, fullPath, relative);
    }
    if (lower.EndsWith(wxS("/login.dat"))) {
        // Its content reaches the installation only through the index merge.
        CountAndReport(target, fullPath);
        return true;
    }
    if (lower.EndsWith(wxS("/del.lst"))) {
        CountAndReport(target, fullPath);
        return ProcessDeletionList(fullPath, dir);
    }
    if ((lower.EndsWith(wxS("rerare.exe")) || lower.EndsWith(wxS("rerare.dll"))) && target.removeProtectionService) {
        target.removeProtectionService();
    }
    // The file's old content is not kept: the installation is undone by
    // installing the package again.
    if (dir.Journal() && !dir.Journal()->BeforeUnrevertedWrite()) return false;
    // The walk goes on after a tolerated failure, so such a file must stay
    // whole when its copy fails.
    const bool tolerated = IsToleratedCopyFailure(lower);
    return ReplaceWithCopy(dir, fullPath, relative, tolerated ? Replace::kAtomically : Replace::kInPlaceAllowed) ||
           tolerated;
}

bool WalkDirectory(const InstallTarget& target, InstallDir& dir, const wxString& srcDir, const wxString& rootDir,
                   bool plainIndexCopy)
{
    wxDir list;
    if (!IsDirectory(srcDir) || !list.Open(srcDir)) return false;

    wxString name;
    for (bool more = list.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = list.GetNext(&name)) {
        const wxString fullPath = srcDir + wxS("/") + name;
        const std::string relative = RelativeName(PackageRelative(fullPath, rootDir, name));
        // Links in the package are never followed: one that stands where a
        // directory or file could be fails as a file that cannot be copied.
        if (IsDirectory(fullPath)) {
            if (HasEntries(fullPath) && dir.Root().OpenDirectory(relative)) {
                if (!WalkDirectory(target, dir, fullPath, rootDir, plainIndexCopy)) return false;
            } else {
                CountDirectoryAndReport(target, fullPath);
                if (!CopyFolder(dir, fullPath, relative)) return false;
            }
        } else if (!InstallFile(target, dir, fullPath, relative, plainIndexCopy)) {
            return false;
        }
    }
    return true;
}

}  // namespace

unsigned ProgressShiftFor(std::uint64_t totalBytes)
{
    unsigned shift = 0;
    while ((totalBytes >> shift) > 0xFFFFFFFFu) ++shift;
    return shift;
}

bool WalkPackage(const InstallTarget& target, wxString srcDir, wxString rootDir, bool plainIndexCopy)
{
    if (target.dir) {
        return WalkDirectory(target, *target.dir, WithoutTrailingSeparator(srcDir), WithoutTrailingSeparator(rootDir),
                             plainIndexCopy);
    }
    InstallDir dir;
    return dir.Open(target.programDir) &&
           WalkDirectory(target, dir, WithoutTrailingSeparator(srcDir), WithoutTrailingSeparator(rootDir),
                         plainIndexCopy);
}

namespace {

void LogStartRefusal(const InstallTarget& target, const InstallDir& dir, InstallJournal::StartResult started)
{
    if (!target.log) return;
    const wxString journalPath = dir.Path() + kJournalName;
    switch (started) {
    case InstallJournal::StartResult::kUnfinished:
        target.log->Error(LOCATED_TEXT("%s(%d): an earlier installation was not finished (%s); "
                                       "it is completed or undone at the next start before anything is installed",
                                       journalPath));
        break;
    case InstallJournal::StartResult::kBusy:
        target.log->Error(LOCATED_TEXT("%s(%d): another process is installing into %s", dir.Path()));
        break;
    default:
        target.log->Error(LOCATED_TEXT("%s(%d): cannot write the installation journal %s", journalPath));
    }
}

// An earlier installation's journal: one whose version step was saved is
// committed (as InstallJournal::Start would, but before the incomplete mark
// it may clear is asked for); true when one stands that a new installation
// may not follow.
bool CommitOrFindUnfinished(const os::TreeRoot& root, const std::string& currentVersion)
{
    JournalContents existing;
    if (OpenJournal(root, existing) != JournalOpen::kOpened) return false;
    if (!existing.hasBegin || !existing.complete) return true;
    if (existing.beginVersion != currentVersion) CommitJournal(root, existing);
    return false;
}

}  // namespace

bool InstallPackage(const InstallTarget& target, const PackageToInstall& package, const std::string& currentVersion)
{
    InstallDir dir;
    InstallJournal journal;
    if (!dir.Open(target.programDir)) return false;
    const bool unfinished = CommitOrFindUnfinished(dir.Root(), currentVersion);
    const bool marked = IsMarkedIncomplete(dir.Root());
    if (marked && !package.fullPackage && !package.completesIncomplete) {
        if (target.log) {
            target.log->Error(LOCATED_TEXT("%s(%d): the installation in %s is incomplete (%s); only a full package "
                                           "can be installed over it",
                                           dir.Path(), dir.Path() + kIncompleteName));
        }
        return false;
    }
    const wxString unpackDir = WithoutTrailingSeparator(package.unpackDir);
    PackageRecord record;
    record.unpackDir = os::ToUtf8(unpackDir.ToStdWstring());
    record.plainIndexCopy = package.plainIndexCopy;
    record.fullPackage = package.fullPackage;
    record.version = package.version;
    // The package file moves beside the journal (the "temp" directory goes
    // at every start), unless a journal stands that must not be disturbed
    // or the kept package is the one the incomplete mark names.
    if (package.completesIncomplete) {
        record.keptPackage = HasKeptPackage(dir.Root());
    } else if (!package.packageFile.empty() && !marked && !unfinished) {
        record.keptPackage = KeepPackage(dir.Root(), FsPath(package.packageFile).native());
    }
    const InstallJournal::StartResult started = journal.Start(dir.Root(), currentVersion, record);
    if (started != InstallJournal::StartResult::kStarted) {
        LogStartRefusal(target, dir, started);
        return false;
    }
    dir.SetJournal(&journal);
    InstallTarget journaled = target;
    journaled.dir = &dir;
    if (package.fullPackage && !ResetForFullPackage(dir, unpackDir)) {
        if (target.log) {
            target.log->Error(LOCATED_TEXT("%s(%d): cannot move the installed files aside for the full package %s",
                                           unpackDir));
        }
        return false;
    }
    if (!WalkPackage(journaled, unpackDir, unpackDir, package.plainIndexCopy)) return false;
    if (!journal.Complete()) {
        if (target.log) {
            target.log->Error(LOCATED_TEXT("%s(%d): cannot flush the installed files in %s to disk", dir.Path()));
        }
        return false;
    }
    return true;
}

bool InstallPackage(const InstallTarget& target, const wxString& srcDir, const wxString& rootDir, bool plainIndexCopy,
                    const std::string& currentVersion)
{
    // A package is installed from its root: srcDir is rootDir.
    PackageToInstall package;
    package.unpackDir = rootDir;
    package.plainIndexCopy = plainIndexCopy;
    return InstallPackage(target, package, currentVersion);
}

}  // namespace install
