/*
 * Installs an unpacked package by walking its directories recursively and mapping each entry to
 * the program directory by its path below rootDir. Non-empty directories that already exist at the
 * destination are walked; others are copied whole. Files are routed by their lower-cased name to
 * an index merge or patch, a deletion list, a skip, or a plain copy. Each entry's size is added to
 * the shared installedBytes before it is installed, and the percentage is reported.
 */
#include "launcher/update/package_walk.h"

#include "launcher/runlog.h"
#include "launcher/update/deletion_list.h"
#include "launcher/update/file_copy.h"
#include "launcher/update/file_size.h"
#include "launcher/update/folder_copy.h"
#include "launcher/update/pack_merge.h"

#include <wx/dir.h>
#include <wx/filefn.h>

#include <array>

namespace install {
namespace {

// Files whose failed copy does not stop the installation: libraries that a
// running protection component may hold open.
constexpr std::array<const wchar_t*, 10> kToleratedCopyFailures = {
    L"linkpipe.dll", L"linkpipe64.dll", L"linkpipe32.dll", L"linkpipe2.dll", L"corewall.dll",
    L"chatshield.dll", L"drvgate.dll", L"rerare.exe", L"rerare.dll", L"linkpipe3.dll",
};

// Matches by suffix, so the directory does not matter; the list is lower case, so callers pass the
// lower-cased path.
bool IsToleratedCopyFailure(const wxString& lowerPath)
{
    for (const wchar_t* name : kToleratedCopyFailures) {
        if (lowerPath.EndsWith(name)) return true;
    }
    return false;
}

// A lone "/" is kept so the path stays a root; "a/b//" becomes "a/b".
wxString WithoutTrailingSeparator(wxString path)
{
    while (path.length() > 1 && path.EndsWith(wxS("/"))) path.RemoveLast();
    return path;
}

void ReportProgress(const InstallTarget& target)
{
    // With nothing to count the percentage is undefined; the bar stays.
    if (!target.reportProgress || target.totalInstallBytes == 0) return;
    // For example, 300 of 1200 bytes reports 25.
    const float percentage =
        static_cast<float>(target.installedBytes) / static_cast<float>(target.totalInstallBytes) * 100.0f;
    target.reportProgress(percentage);
}

// Counts the entry before it is installed, so a failed install still moves the bar.
void CountAndReport(const InstallTarget& target, const wxString& path)
{
    target.installedBytes += pack::FileSize(path, target.log);
    ReportProgress(target);
}

// A missing or unopenable directory counts as empty; hidden entries count.
bool HasEntries(const wxString& path)
{
    wxDir dir;
    if (!wxDirExists(path) || !dir.Open(path)) return false;
    wxString name;
    return dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
}

// The path of fullPath below rootDir: what follows the root and one separator.
wxString PackageRelative(const wxString& fullPath, const wxString& rootDir, const wxString& name)
{
    // Uses the first occurrence of rootDir: "/pkg/data/a.i" under "/pkg" gives "data/a.i". If the
    // root is not found or nothing follows it, only the name is used.
    const std::size_t at = fullPath.find(rootDir);
    if (at == wxString::npos || at + rootDir.length() + 1 > fullPath.length()) return name;
    return fullPath.Mid(at + rootDir.length() + 1);
}

bool InstallFile(const InstallTarget& target, const wxString& fullPath, const wxString& destination,
                 bool plainIndexCopy)
{
    // Special files are recognised by the lower-cased name; every file is
    // still opened and copied by its real name.
    const wxString lower = fullPath.Lower();
    if (target.log) target.log->Message(LOCATED_TEXT("%s(%d):process file is %s!", lower));

    // The ".i" test comes before the "login.dat" tests. With plainIndexCopy, indexes fall through
    // to a plain copy.
    if (lower.EndsWith(wxS(".i")) && !plainIndexCopy) {
        const bool loginIndex = lower.EndsWith(wxS("/login.dat.i"));
        CountAndReport(target, fullPath);
        return loginIndex ? pack::MergeDataFiles(fullPath, destination, target.log)
                          : pack::PatchIndexFile(fullPath, destination);
    }
    if (lower.EndsWith(wxS("/login.dat"))) {
        // Its content reaches the installation only through the index merge.
        CountAndReport(target, fullPath);
        return true;
    }
    if (lower.EndsWith(wxS("/del.lst"))) {
        CountAndReport(target, fullPath);
        ProcessDeletionList(fullPath, target.programDir);
        return true;
    }
    // The service is removed before these two files are replaced.
    if ((lower.EndsWith(wxS("rerare.exe")) || lower.EndsWith(wxS("rerare.dll"))) && target.removeProtectionService) {
        target.removeProtectionService();
    }
    // A tolerated failure returns true, so the walk goes on.
    return ReplaceWithCopy(fullPath, destination) || IsToleratedCopyFailure(lower);
}

}  // namespace

bool WalkPackage(const InstallTarget& target, wxString srcDir, wxString rootDir, bool plainIndexCopy)
{
    srcDir = WithoutTrailingSeparator(srcDir);
    rootDir = WithoutTrailingSeparator(rootDir);
    wxDir dir;
    // Trailing separators are stripped first, so joins get exactly one "/" and PackageRelative
    // skips exactly one character after the root.
    if (!wxDirExists(srcDir) || !dir.Open(srcDir)) return false;

    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name)) {
        const wxString fullPath = srcDir + wxS("/") + name;
        const wxString destination = target.programDir + PackageRelative(fullPath, rootDir, name);
        if (wxDirExists(fullPath)) {
            if (HasEntries(fullPath) && wxDirExists(destination)) {
                // rootDir is passed unchanged, so destinations stay relative to the package root.
                if (!WalkPackage(target, fullPath, rootDir, plainIndexCopy)) return false;
            } else {
                CountAndReport(target, fullPath);
                if (!CopyFolder(fullPath, destination)) return false;
            }
        } else if (!InstallFile(target, fullPath, destination, plainIndexCopy)) {
            return false;
        }
    }
    return true;
}

}  // namespace install
