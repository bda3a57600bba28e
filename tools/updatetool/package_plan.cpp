/*
 * Plans the contents of an update package by walking the old and new trees together, directory by
 * directory, from the root. Planner appends package items, deletions, notes and counters to one
 * PackagePlan, and problems to the caller's error list, instead of stopping at the first one. In
 * each directory, ordinary entries are handled first; login.dat packs (data file plus ".i" index)
 * are handled afterward through LoginPack, which ships whole files or a merge patch.
 * PlanUpdatePackage turns the collected deletions into a del.lst item. PlanLauncherPackage copies
 * a whole launcher tree instead.
 */
#include "package_plan.h"

#include "file_io.h"
#include "package_names.h"

#include <ctime>
#include <map>
#include <set>

namespace updatetool {
namespace {

// Compared with root paths only: a changed copy in an update package is refused, and a launcher
// package must hold it.
constexpr const char* kSelfUpdateProgram = "launcherupdate.exe";
// The limit on one del.lst name, in bytes, that Delete enforces.
constexpr size_t kMaxDeletionName = 255;

std::string AsciiLower(std::string s)
{
    // Only ASCII letters are folded, so the name tests below ignore case for those letters alone.
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// A null entry counts as no file, so lookups of absent paths can be passed in directly.
bool IsFile(const TreeEntry* e) { return e && !e->directory; }

class Planner {
public:
    // Planner keeps references: both trees, the plan and the error list must outlive it. Errors
    // are only appended, never cleared.
    Planner(const GameTree& oldTree, const GameTree& newTree, PackageKind kind, PackagePlan& plan,
            std::vector<std::string>& errors)
        : old_(oldTree), new_(newTree), kind_(kind), plan_(plan), errors_(errors)
    {
    }

    // A directory both trees hold: the launcher walks it entry by entry.
    void Directory(const std::string& dir)
    {
        // The set is the union of both trees' names in sorted order, so removed entries are
        // visited too, and in name order.
        std::set<std::string> names;
        for (const std::string& n : old_.Children(dir)) names.insert(n);
        for (const std::string& n : new_.Children(dir)) names.insert(n);

        // "login.dat" packs: the data file never reaches an installation as
        // a plain copy. Keyed by the data file's name, with its index's.
        std::map<std::string, std::string> packs;
        for (const std::string& name : names) {
            const std::string path = JoinRelative(dir, name);
            // A login.dat of any ASCII case becomes a pack, provided neither tree has a directory
            // by that name; packs[name] creates it with no index name yet.
            if (AsciiLower(name) != "login.dat" || !NoDirectory(path)) continue;
            packs[name];
        }
        if (kind_ == PackageKind::Upd) {
            for (const std::string& name : names) {
                // The data name is the index name without its last two characters, e.g.
                // "Login.dat.I" gives "Login.dat". It is used only when the name matches
                // login.dat.i.
                const std::string data = name.substr(0, name.size() - 2);
                // packs[data] also creates a pack when no login.dat was found, so a lone index
                // goes to LoginPack instead of IndexFile. The emptiness test keeps the first index
                // name found.
                if (AsciiLower(name) == "login.dat.i" && NoDirectory(JoinRelative(dir, name)) &&
                    NoDirectory(JoinRelative(dir, data)) && packs[data].empty())
                    packs[data] = name;
            }
        }

        for (const std::string& name : names) {
            const std::string path = JoinRelative(dir, name);
            // Pack members are left for LoginPack after the loop.
            if (packs.count(name) || IsPackIndex(packs, name)) continue;
            const TreeEntry* o = old_.Find(path);
            const TreeEntry* n = new_.Find(path);
            // The names come from both trees, so a missing new entry means the old one exists.
            if (!n) {
                Removed(path, *o);
            } else if (n->directory) {
                // A new directory is copied whole; one both trees hold is walked recursively.
                if (!o) {
                    NewDirectory(path);
                } else if (o->directory) {
                    Directory(path);
                } else {
                    errors_.push_back(path + " is a file in the old tree and a directory in the new one: the "
                                             "launcher cannot replace one by the other in one package");
                }
            } else if (o && o->directory) {
                errors_.push_back(path + " is a directory in the old tree and a file in the new one: the launcher "
                                         "cannot replace one by the other in one package");
            } else {
                File(path);
            }
        }
        // Packs are planned after all other entries, in name order.
        for (const auto& [data, index] : packs) LoginPack(dir, data, index);
    }

private:
    bool NoDirectory(const std::string& path) const
    {
        const TreeEntry* o = old_.Find(path);
        const TreeEntry* n = new_.Find(path);
        // A path absent from a tree counts as no directory there.
        return !(o && o->directory) && !(n && n->directory);
    }

    static bool IsPackIndex(const std::map<std::string, std::string>& packs, const std::string& name)
    {
        for (const auto& [data, index] : packs) {
            if (index == name) return true;
        }
        return false;
    }

    // Whether the new tree's file differs from the old tree's (or is new).
    bool Changed(const std::string& path, bool withMode)
    {
        // An entry that is not a file in the new tree (removed, or a directory) never counts as
        // changed. A new file, or a size or mode difference, counts without reading contents.
        const TreeEntry* o = old_.Find(path);
        const TreeEntry* n = new_.Find(path);
        if (!IsFile(n)) return false;
        if (!IsFile(o) || o->size != n->size || (withMode && o->mode != n->mode)) return true;
        bool same = false;
        std::string error;
        // A failed comparison records its error and reports no change, so nothing is shipped; the
        // new error still fails PlanUpdatePackage.
        if (!SameContent(old_.PathOf(path), new_.PathOf(path), same, error)) {
            errors_.push_back(error);
            return false;
        }
        return !same;
    }

    void ShipFile(const std::string& path)
    {
        const TreeEntry* n = new_.Find(path);
        PackageItem item;
        item.name = path;
        item.source = PackageItem::Source::File;
        item.path = new_.PathOf(path);
        item.mode = n->mode;
        item.mtime = n->mtime;
        plan_.items.push_back(item);
        // Only ShipFile counts files; callers of ShipBytes do their own counting.
        ++plan_.files;
    }

    void ShipBytes(const std::string& path, std::string bytes)
    {
        const TreeEntry* n = new_.Find(path);
        PackageItem item;
        item.name = path;
        item.source = PackageItem::Source::Bytes;
        item.bytes = std::move(bytes);
        item.mode = n->mode;
        item.mtime = n->mtime;
        plan_.items.push_back(item);
    }

    void Delete(const std::string& path)
    {
        // For example, "data/my file.bin" or "c:x" is refused. The planner then fails, since the
        // path cannot be listed.
        const bool blank = path.find_first_of(" \t\r\n\v\f") != std::string::npos;
        if (blank || path.find(':') != std::string::npos || path.size() > kMaxDeletionName) {
            errors_.push_back(path + " cannot be removed: names in del.lst hold no white space and no ':' and have at "
                                     "most 255 bytes");
            return;
        }
        // Paths keep '/' here; DeletionListText turns them into '\\'.
        plan_.deletions.push_back(path);
    }

    void Removed(const std::string& path, const TreeEntry& o)
    {
        // A removed directory becomes the deletion of every file below it. The directory itself,
        // and any empty subdirectories, stay in installations.
        if (!o.directory) {
            Delete(path);
            return;
        }
        for (const std::string& file : old_.FilesBelow(path)) Delete(file);
        plan_.notes.push_back("the directory " + path + " stays in installations, emptied of files: the launcher "
                                                        "removes files only");
    }

    // A directory the installation lacks is copied whole, with no special
    // treatment of what is inside.
    void NewDirectory(const std::string& path)
    {
        // Every new-tree entry is scanned and filtered by "path/". The trailing slash keeps
        // "data2/x" out when path is "data". Nothing inside gets the login.dat, ".i" or del.lst
        // handling.
        ++plan_.newDirectories;
        auto addDirectory = [&](const std::string& dir) {
            const TreeEntry* e = new_.Find(dir);
            PackageItem item;
            item.name = dir;
            item.source = PackageItem::Source::Directory;
            item.mode = e->mode;
            item.mtime = e->mtime;
            plan_.items.push_back(item);
        };
        addDirectory(path);
        const std::string prefix = path + "/";
        for (const auto& [rel, entry] : new_.entries()) {
            if (rel.compare(0, prefix.size(), prefix) != 0) continue;
            if (entry.directory) {
                addDirectory(rel);
            } else {
                ShipFile(rel);
            }
        }
    }

    void File(const std::string& path)
    {
        // When the path has no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is
        // taken.
        const std::string lowerName = AsciiLower(path.substr(path.rfind('/') + 1));
        const bool changed = Changed(path, true);
        // This is an exact, case-sensitive match with the root path; an unchanged copy passes and
        // is not shipped.
        if (path == kSelfUpdateProgram && changed) {
            errors_.push_back(std::string(kSelfUpdateProgram) + " at the root of a package makes it a launcher "
                                                                "package: ship it with launcher-package");
            return;
        }
        // A del.lst at any depth and in any ASCII case is never shipped; an unchanged one is
        // skipped without error.
        if (lowerName == "del.lst") {
            if (changed) {
                errors_.push_back(path + ": a file named del.lst is read by the launcher as a deletion list, never "
                                         "installed");
            }
            return;
        }
        // In a .upd package every ".i" file goes to IndexFile, which returns early when nothing
        // changed. In a .tre package ".i" files ship as plain files.
        if (kind_ == PackageKind::Upd && EndsWith(AsciiLower(path), ".i")) {
            IndexFile(path);
            return;
        }
        if (changed) ShipFile(path);
    }

    void IndexFile(const std::string& path)
    {
        // Mode differences are ignored for index files: only content or size decides.
        if (!Changed(path, false)) return;
        std::string newBytes, oldBytes, shipped, why, error;
        const bool installed = IsFile(old_.Find(path));
        if (!ReadWholeFile(new_.PathOf(path), newBytes, error) ||
            (installed && !ReadWholeFile(old_.PathOf(path), oldBytes, error))) {
            errors_.push_back(error);
            return;
        }
        // A null old index makes BuildIndexPatch return the new file itself, which is counted as a
        // file rather than as an index patch.
        if (!BuildIndexPatch(installed ? &oldBytes : nullptr, newBytes, shipped, why)) {
            errors_.push_back(path + ": " + why);
            return;
        }
        ShipBytes(path, shipped);
        if (installed) {
            ++plan_.indexPatches;
        } else {
            ++plan_.files;
        }
    }

    void LoginPack(const std::string& dir, const std::string& dataName, const std::string& indexName)
    {
        const std::string data = JoinRelative(dir, dataName);
        const TreeEntry* oldData = old_.Find(data);
        const TreeEntry* newData = new_.Find(data);
        // A removed data file is deleted for both package kinds, before the kind check.
        if (oldData && !newData) Delete(data);
        // The answer is false when the new tree lacks the data file, so removing both pack files
        // ends at the early return below, after their deletions.
        const bool dataChanged = Changed(data, false);
        // A .tre package never looks at the index: only a changed data file matters, and it is an
        // error.
        if (kind_ == PackageKind::Tre) {
            if (dataChanged) {
                errors_.push_back(data + ": a .tre package never installs login.dat; the launcher merges it from a "
                                         ".upd package");
            }
            return;
        }
        // Without a found index the name is the data name plus ".i", e.g. "LOGIN.DAT" gives
        // "LOGIN.DAT.i".
        const std::string index = JoinRelative(dir, indexName.empty() ? dataName + ".i" : indexName);
        const TreeEntry* oldIndex = old_.Find(index);
        const TreeEntry* newIndex = new_.Find(index);
        if (oldIndex && !newIndex) Delete(index);
        if (!dataChanged && !Changed(index, false)) return;
        // Shipping one half would leave the installed pack without a matching partner.
        if (!newData || !newIndex) {
            errors_.push_back(data + ": login.dat and its index reach an installation only together; the new tree "
                                     "has one without the other");
        } else if (!oldData) {
            // The merge installs a pack that is not installed yet unchanged.
            ShipFile(data);
            // A data file the old tree lacks is shipped whole, together with its index, with no
            // patch.
            ShipFile(index);
        } else if (!oldIndex) {
            errors_.push_back(data + ": the old tree has login.dat without its index, which the launcher's merge "
                                     "needs");
        } else {
            std::string oldIndexBytes, newIndexBytes, why, error;
            PackPatch patch;
            if (!ReadWholeFile(old_.PathOf(index), oldIndexBytes, error) ||
                !ReadWholeFile(new_.PathOf(index), newIndexBytes, error)) {
                errors_.push_back(error);
                return;
            }
            if (!BuildMergePatch(old_.PathOf(data), oldIndexBytes, new_.PathOf(data), newIndexBytes, patch, why)) {
                errors_.push_back(data + ": the launcher's merge cannot turn the old pack into the new one: " + why);
                return;
            }
            // The data item carries only the patch's ranges of the new data file, under the data
            // file's name; the index item carries the patch index bytes.
            PackageItem item;
            item.name = data;
            item.source = PackageItem::Source::FileRanges;
            item.path = new_.PathOf(data);
            item.ranges = patch.data;
            item.mode = newData->mode;
            item.mtime = newData->mtime;
            plan_.items.push_back(item);
            ShipBytes(index, patch.index);
            ++plan_.mergePatches;
        }
    }

    const GameTree& old_;
    const GameTree& new_;
    PackageKind kind_;
    PackagePlan& plan_;
    std::vector<std::string>& errors_;
};

}  // namespace

bool PlanUpdatePackage(const GameTree& oldTree, const GameTree& newTree, PackageKind kind, PackagePlan& plan,
                       std::vector<std::string>& errors)
{
    // The plan is reset, but errors are appended to. Counting from before detects only the errors
    // of this call.
    plan = PackagePlan{};
    const size_t before = errors.size();
    Planner(oldTree, newTree, kind, plan, errors).Directory("");
    if (errors.size() != before) return false;
    // Only Removed adds notes, so an empty plan with notes means the only differences were removed
    // directories that held no files.
    if (plan.items.empty() && plan.deletions.empty()) {
        errors.push_back(plan.notes.empty() ? "the old and the new tree are the same: there is nothing to package"
                                            : "nothing to package: the trees differ only in removed directories, which "
                                              "the launcher does not remove");
        return false;
    }
    // del.lst goes last, at the package root, stamped with the current time; its mode is left at
    // the item's default.
    if (!plan.deletions.empty()) {
        PackageItem list;
        list.name = "del.lst";
        list.source = PackageItem::Source::Bytes;
        list.bytes = DeletionListText(plan.deletions);
        list.mtime = std::time(nullptr);
        plan.items.push_back(list);
    }
    return true;
}

bool PlanLauncherPackage(const GameTree& tree, PackagePlan& plan, std::vector<std::string>& errors)
{
    plan = PackagePlan{};
    // Without the self-update program at the root the launcher could not install this package.
    if (!IsFile(tree.Find(kSelfUpdateProgram))) {
        errors.push_back(tree.root() + " holds no " + kSelfUpdateProgram + " at its root; the launcher hands a "
                                                                           "launcher package to that program");
        return false;
    }
    // A missing protection file is only a note, not an error.
    for (const char* protection : {"reRare.dll", "reRare.exe"}) {
        if (!IsFile(tree.Find(protection))) {
            plan.notes.push_back(std::string("no ") + protection + ": installations that lack it cannot get it back");
        }
    }
    // Every entry is shipped, directories and files alike, with no special handling of login.dat,
    // ".i" or del.lst; only files are counted.
    for (const auto& [rel, entry] : tree.entries()) {
        PackageItem item;
        item.name = rel;
        item.source = entry.directory ? PackageItem::Source::Directory : PackageItem::Source::File;
        item.path = tree.PathOf(rel);
        item.mode = entry.mode;
        item.mtime = entry.mtime;
        plan.items.push_back(item);
        if (!entry.directory) ++plan.files;
    }
    return true;
}

std::string DeletionListText(const std::vector<std::string>& deletions)
{
    std::string text;
    // Each name is taken by value so its '/' can become '\\', and each line ends in CRLF:
    // "data/old.bin" gives "data\\old.bin\r\n".
    for (std::string name : deletions) {
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        text += name + "\r\n";
    }
    return text;
}

}  // namespace updatetool
