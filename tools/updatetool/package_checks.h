// Checks of the package commands before a package is written: the name
// against the trees, a package the manifest beside it names already, loose
// permission bits, and what a launcher package's key file does to
// installations.
#pragma once

#include "game_tree.h"
#include "package_plan.h"

#include <string>
#include <vector>

namespace updatetool {

// A step package needs the old version's tree, a full package an empty one.
// False, with why, when the name and the old tree disagree.
bool NameFitsTrees(const std::string& packagePath, const GameTree& oldTree, std::string& why);

// False, with why, when a manifest beside the package names the file at
// packagePath and it exists: installations may have it, and a rebuilt
// package differs from what that manifest says.
bool MayWrite(const std::string& packagePath, std::string& why);

// Entries of the plan that give write access to group or others, or carry
// set-user-ID or set-group-ID bits: on an installation that keeps them any
// local user could replace the game's files.
std::vector<std::string> LooseModes(const PackagePlan& plan);

// What the key file of a launcher directory does to installations: the
// refusals (errors) and what deserves a warning, against the manifests
// beside the package and the launcher package they name.
void ReviewLauncherKeys(const std::string& launcherDir, const std::string& packagePath, std::vector<std::string>& errors,
                        std::vector<std::string>& warnings, std::vector<std::string>& notes);

}  // namespace updatetool
