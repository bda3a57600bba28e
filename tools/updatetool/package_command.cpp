/*
 * Runs the package and launcher-package commands. Each parses its arguments, scans the trees, runs
 * the checks from package_checks and builds a PackagePlan before the package file is opened.
 * WritePackage then turns the plan into a zip, item by item. Any failure up to that point prints
 * its errors and returns kExitFailed, so no package is written for a plan with errors. Only after
 * a successful write come the summary, the plan's notes and the warnings, which never change the
 * exit code.
 */
#include "arguments.h"
#include "commands.h"
#include "game_tree.h"
#include "package_checks.h"
#include "package_names.h"
#include "package_plan.h"
#include "zip_writer.h"

#include <iostream>

namespace updatetool {
namespace {

// Names shown of a long list before the rest is counted.
constexpr size_t kNamesShown = 8;

int PrintErrors(const std::vector<std::string>& errors)
{
    // Every message is printed and kExitFailed always returned, so callers return its result
    // directly.
    for (const std::string& e : errors) PrintError(e);
    return kExitFailed;
}

bool WritePackage(const std::string& path, const PackagePlan& plan, std::string& error)
{
    ZipWriter zip;
    // Items are added in plan order. The first failed add returns at once, so Commit is reached
    // only when every item was added.
    if (!zip.Open(path, error)) return false;
    for (const PackageItem& item : plan.items) {
        bool ok = false;
        // Each item source maps to one writer call; FileRanges copies only the listed pieces of
        // item.path, which is how a login.dat merge ships part of the new data file.
        switch (item.source) {
        case PackageItem::Source::Directory: ok = zip.AddDirectory(item.name, item.mode, item.mtime, error); break;
        case PackageItem::Source::File: ok = zip.AddFile(item.name, item.path, item.mode, item.mtime, error); break;
        case PackageItem::Source::Bytes: ok = zip.AddBytes(item.name, item.bytes, item.mode, item.mtime, error); break;
        case PackageItem::Source::FileRanges:
            ok = zip.AddFileRanges(item.name, item.path, item.ranges, item.mode, item.mtime, error);
            break;
        }
        if (!ok) return false;
    }
    return zip.Commit(error);
}

void PrintNotes(const PackagePlan& plan)
{
    for (const std::string& note : plan.notes) std::cout << "note: " << note << "\n";
}

void WarnAboutModes(const PackagePlan& plan, const std::string& tree)
{
    const std::vector<std::string> loose = LooseModes(plan);
    if (loose.empty()) return;
    std::string names;
    // With 11 loose entries, the first 8 names are shown and " and 3 more" is appended.
    for (size_t i = 0; i < loose.size() && i < kNamesShown; ++i) names += (i ? ", " : "") + loose[i];
    if (loose.size() > kNamesShown) names += " and " + std::to_string(loose.size() - kNamesShown) + " more";
    PrintWarning(std::to_string(loose.size()) + " entries of " + tree + " are writable by group or others or carry "
                 "set-id bits (" + names + "): wherever an installation keeps such modes any local user could "
                 "replace those files; run chmod -R go-w,ug-s on the tree and build the package again");
}

// The options both package commands take; false after printing the error.
bool ParsePackageArgs(const Args& args, ParsedArgs& parsed, size_t positional, const std::string& usage, int& exit)
{
    std::string error;
    // --overwrite is the only switch accepted; a parse error is reported as a usage error.
    if (!ParseArgs(args, {}, parsed, error, {"--overwrite"})) {
        exit = UsageError(error);
        return false;
    }
    // The positional count must match exactly; any other count prints the command's usage.
    if (parsed.positional.size() != positional) {
        exit = UsageError(usage);
        return false;
    }
    return true;
}

}  // namespace

int PackageCommand(const Args& args)
{
    ParsedArgs parsed;
    int exit = kExitOk;
    if (!ParsePackageArgs(args, parsed, 3, "package takes <old-tree> <new-tree> <package.upd|package.tre> [--overwrite]",
                          exit))
        return exit;
    const std::string& out = parsed.positional[2];
    PackageKind kind;
    // The suffix alone picks the kind, which changes how the planner treats login.dat and ".i"
    // files.
    if (EndsWith(out, ".upd")) {
        kind = PackageKind::Upd;
    } else if (EndsWith(out, ".tre")) {
        kind = PackageKind::Tre;
    } else {
        return UsageError("the package's name must end with .upd or .tre (the launcher installs them differently)");
    }
    GameTree oldTree, newTree;
    std::vector<std::string> errors;
    // The old tree's result is kept in a variable so that both trees are always scanned and the
    // errors of both are reported together.
    const bool scanned = oldTree.Scan(parsed.positional[0], errors);
    if (!newTree.Scan(parsed.positional[1], errors) || !scanned) return PrintErrors(errors);
    std::string why;
    // The name check always runs, and its why is reported first. MayWrite is skipped when
    // --overwrite is given.
    if (!NameFitsTrees(out, oldTree, why) || (!parsed.Has("--overwrite") && !MayWrite(out, why)))
        return PrintErrors({why});
    PackagePlan plan;
    // Planning errors, such as unchanged trees or a pack the merge cannot reach, stop the command
    // before the file is opened.
    if (!PlanUpdatePackage(oldTree, newTree, kind, plan, errors)) return PrintErrors(errors);
    std::string error;
    if (!WritePackage(out, plan, error)) return PrintErrors({error});
    // The counts come from the plan: files includes whole new index files, while merges and index
    // patches are counted apart.
    std::cout << "package: " << out << " (" << plan.files << " files, " << plan.newDirectories
              << " new directories copied whole, " << plan.deletions.size() << " deletions, " << plan.mergePatches
              << " login.dat merges, " << plan.indexPatches << " index patches)\n";
    PrintNotes(plan);
    WarnAboutModes(plan, newTree.root());
    return kExitOk;
}

int LauncherPackageCommand(const Args& args)
{
    ParsedArgs parsed;
    int exit = kExitOk;
    if (!ParsePackageArgs(args, parsed, 2, "launcher-package takes <launcher-dir> <launcher-L.upd> [--overwrite]", exit))
        return exit;
    const std::string& dir = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (!EndsWith(out, ".upd"))
        return UsageError("a launcher package's name ends with .upd (launcher-<LVersion>.upd for manifest)");
    GameTree tree;
    std::vector<std::string> errors, warnings, notes;
    PackagePlan plan;
    // Scan errors and planning errors share one list and end the command before any key check.
    if (!tree.Scan(dir, errors) || !PlanLauncherPackage(tree, plan, errors)) return PrintErrors(errors);
    std::string why;
    if (!parsed.Has("--overwrite") && !MayWrite(out, why)) return PrintErrors({why});
    // Key errors block the write. Warnings and notes are held back and printed only after the
    // package is written.
    ReviewLauncherKeys(dir, out, errors, warnings, notes);
    if (!errors.empty()) return PrintErrors(errors);
    std::string error;
    if (!WritePackage(out, plan, error)) return PrintErrors({error});
    std::cout << "launcher package: " << out << " (" << plan.files << " files)\n";
    PrintNotes(plan);
    for (const std::string& n : notes) std::cout << "note: " << n << "\n";
    for (const std::string& w : warnings) PrintWarning(w);
    WarnAboutModes(plan, tree.root());
    return kExitOk;
}

}  // namespace updatetool
