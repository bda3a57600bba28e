#include "commands.h"
#include "game_tree.h"
#include "package_plan.h"
#include "zip_writer.h"

#include <iostream>

namespace updatetool {
namespace {

bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int PrintErrors(const std::vector<std::string>& errors)
{
    for (const std::string& e : errors) PrintError(e);
    return kExitFailed;
}

bool WritePackage(const std::string& path, const PackagePlan& plan, std::string& error)
{
    ZipWriter zip;
    if (!zip.Open(path, error)) return false;
    for (const PackageItem& item : plan.items) {
        bool ok = false;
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

}  // namespace

int PackageCommand(const Args& args)
{
    if (args.size() != 3) return UsageError("package takes <old-tree> <new-tree> <package.upd|package.tre>");
    const std::string& out = args[2];
    PackageKind kind;
    if (EndsWith(out, ".upd")) {
        kind = PackageKind::Upd;
    } else if (EndsWith(out, ".tre")) {
        kind = PackageKind::Tre;
    } else {
        return UsageError("the package's name must end with .upd or .tre (the launcher installs them differently)");
    }
    GameTree oldTree, newTree;
    std::vector<std::string> errors;
    const bool scanned = oldTree.Scan(args[0], errors);
    if (!newTree.Scan(args[1], errors) || !scanned) return PrintErrors(errors);
    PackagePlan plan;
    if (!PlanUpdatePackage(oldTree, newTree, kind, plan, errors)) return PrintErrors(errors);
    std::string error;
    if (!WritePackage(out, plan, error)) return PrintErrors({error});
    std::cout << "package: " << out << " (" << plan.files << " files, " << plan.newDirectories
              << " new directories copied whole, " << plan.deletions.size() << " deletions, " << plan.mergePatches
              << " login.dat merges, " << plan.indexPatches << " index patches)\n";
    PrintNotes(plan);
    return kExitOk;
}

int LauncherPackageCommand(const Args& args)
{
    if (args.size() != 2) return UsageError("launcher-package takes <launcher-dir> <launcher-L.upd>");
    if (!EndsWith(args[1], ".upd"))
        return UsageError("a launcher package's name ends with .upd (launcher-<LVersion>.upd for manifest)");
    GameTree tree;
    std::vector<std::string> errors;
    PackagePlan plan;
    if (!tree.Scan(args[0], errors) || !PlanLauncherPackage(tree, plan, errors)) return PrintErrors(errors);
    std::string error;
    if (!WritePackage(args[1], plan, error)) return PrintErrors({error});
    std::cout << "launcher package: " << args[1] << " (" << plan.files << " files)\n";
    PrintNotes(plan);
    return kExitOk;
}

}  // namespace updatetool
