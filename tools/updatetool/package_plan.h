// What goes into an update package built from two game trees, decided by
// how the launcher installs a package: ordinary files replace installed
// ones, a directory the installation lacks is copied whole as it is,
// "del.lst" names the files to remove, "login.dat" reaches an installation
// only through the merge of its index, and in a ".upd" package every other
// ".i" file is an index patch (in a ".tre" package it is copied plainly).
#pragma once

#include "game_tree.h"
#include "pack_patch.h"

#include <ctime>
#include <string>
#include <vector>

namespace updatetool {

enum class PackageKind { Upd, Tre };

// One entry of the package's zip file.
struct PackageItem {
    enum class Source { File, Bytes, FileRanges, Directory };
    std::string name;  // entry name, '/' separators, no trailing '/'
    Source source = Source::File;
    std::string path;                // File, FileRanges: the file read
    std::string bytes;               // Bytes
    std::vector<FileRange> ranges;   // FileRanges
    unsigned mode = 0644;
    std::time_t mtime = 0;
};

struct PackagePlan {
    std::vector<PackageItem> items;
    std::vector<std::string> deletions;  // relative paths, '/' separators
    int files = 0;                       // ordinary files and indexes shipped whole
    int newDirectories = 0;
    int mergePatches = 0;
    int indexPatches = 0;
    std::vector<std::string> notes;  // what the package cannot do and does not need to
};

// Plans the package that turns an installation equal to oldTree into
// newTree. False, with every reason in errors, when the launcher cannot get
// there with one package of this kind.
bool PlanUpdatePackage(const GameTree& oldTree, const GameTree& newTree, PackageKind kind, PackagePlan& plan,
                       std::vector<std::string>& errors);

// Plans a launcher package: every file of the directory, which must hold
// "launcherupdate.exe" at its root.
bool PlanLauncherPackage(const GameTree& tree, PackagePlan& plan, std::vector<std::string>& errors);

// The text of "del.lst": one name a line, '\' separators as the game's
// packages write them.
std::string DeletionListText(const std::vector<std::string>& deletions);

}  // namespace updatetool
