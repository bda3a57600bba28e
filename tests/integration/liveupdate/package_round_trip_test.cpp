// The package builder against the launcher's own installation: for random
// old and new game trees (with "login.dat" packs, other packs and their
// indexes, new and removed directories), "updatetool package" builds a
// package, Python's zipfile unpacks it, and install::WalkPackage installs it
// over a copy of the old tree. The result must be exactly the new tree. A
// tree made to be out of the launcher's reach may be refused instead, but
// never installed wrongly. The seed is printed; LIVEUPDATE_ROUND_TRIP_SEED
// repeats a run.
#include "pack_files.h"
#include "process_runner.h"
#include "temp_dir.h"

#include "launcher/install/install_log.h"
#include "launcher/install/package_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace testutil {
namespace {

namespace fs = std::filesystem;

// String-literal concatenation with the build's LAUNCHER_TOOLS_DIR gives a full path, which
// RunProgram needs because posix_spawn does not search PATH.
const std::string kTool = LAUNCHER_TOOLS_DIR "updatetool";

// A game tree in memory: files by relative path, and every directory.
struct Tree {
    std::map<std::string, std::string> files;
    // Every directory, parents included, so that an empty one survives Write and compares equal
    // with what ReadTree finds.
    std::set<std::string> dirs;

    void Write(const fs::path& root) const
    {
        fs::create_directories(root);
        for (const std::string& d : dirs) fs::create_directories(root / d);
        // Each file creates its own parent directories as well, so a file below a directory that
        // is not listed in dirs can still be written.
        for (const auto& [path, bytes] : files) {
            fs::create_directories((root / path).parent_path());
            std::ofstream(root / path, std::ios::binary) << bytes;
        }
    }
    // Covers both kinds, so AddFile and AddDirectory never give a new entry a name the other kind
    // already uses.
    bool Has(const std::string& path) const { return files.count(path) || dirs.count(path); }
};

// The inverse of Tree::Write: relative paths with '/' separators, so the result compares directly
// with a tree built in memory.
Tree ReadTree(const fs::path& root)
{
    Tree tree;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).generic_string();
        if (e.is_directory()) {
            tree.dirs.insert(rel);
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            tree.files[rel] = s.str();
        }
    }
    return tree;
}

class NullLog : public InstallLog {
public:
    void Error(const wxString&) override {}
    void Warning(const wxString&) override {}
    void Message(const wxString&) override {}
};

// Modulo pick; items must not be empty, since a modulo by zero is undefined. Callers check for
// that, and RandomDir always includes the root "".
template <typename T>
const T& Pick(std::mt19937& rng, const std::vector<T>& items)
{
    return items[rng() % items.size()];
}

// Non-ASCII names take UTF-8 paths through the tool, zipfile and wxString; "notes.i" ends in ".i",
// so it passes through the index-file rules.
const std::vector<std::string> kDirNames = {"data", "ui", "sound", "文字", "Ünïcode", "maps"};
const std::vector<std::string> kFileNames = {"a.txt", "b.bin", "config.ini", "图.png", "notes.i", "Readme", "x.dll",
                                             "c.dat", "ÄÖ.txt"};

// One seed gives an old tree and then a new one. NewTree relies on the pack locations that OldTree
// records, so OldTree must be called first on the same maker.
class TreeMaker {
public:
    explicit TreeMaker(unsigned seed) : rng_(seed) {}

    Tree OldTree()
    {
        Tree t;
        // One to three directories, some nested one level. The parent is inserted too: "ui/maps"
        // adds both "ui" and "ui/maps".
        for (int i = 0, n = 1 + static_cast<int>(rng_() % 3); i < n; ++i) {
            std::string dir = Pick(rng_, kDirNames);
            if (rng_() % 3 == 0) dir += "/" + Pick(rng_, kDirNames);
            t.dirs.insert(dir.substr(0, dir.find('/')));
            t.dirs.insert(dir);
        }
        // Two to seven attempts; AddFile skips names already taken, so fewer files can result.
        for (int i = 0, n = 2 + static_cast<int>(rng_() % 6); i < n; ++i) AddFile(t, RandomDir(t));
        // Three old trees in four get a login pack; otherwise loginName_ stays empty and every
        // login-pack step is skipped.
        if (rng_() % 4 != 0) {
            loginDir_ = RandomDir(t);
            loginName_ = rng_() % 5 == 0 ? "Login.dat" : "login.dat";
            PutPack(t, loginDir_, loginName_, RandomPack(rng_, 1 + static_cast<int>(rng_() % 8), 300));
        }
        if (rng_() % 2 == 0) {
            hasOther_ = true;
            otherDir_ = RandomDir(t);
            // Roughly half of this pack's records are marked kNotPresent.
            Pack other = RandomPack(rng_, 1 + static_cast<int>(rng_() % 6), 100);
            for (PackRecord& r : other.records) {
                if (rng_() % 2) r.offset = kNotPresent;
            }
            PutPack(t, otherDir_, "res.dat", other);
        }
        return t;
    }

    // A new tree the launcher can reach with a package of the kind (when
    // reachable stays true), or one that may be out of its reach.
    Tree NewTree(const Tree& old, bool tre, bool& reachable)
    {
        Tree t = old;
        old_ = &old;
        tre_ = tre;
        // Reset for each new tree, so ChangeLoginPack merges at most once into it.
        loginChanged_ = false;
        reachable = true;
        // Packs change in most game updates.
        if (rng_() % 2) ChangeLoginPack(t, tre);
        if (rng_() % 2) ChangeOtherPack(t, tre);
        // Zero to four edits. ChangeFile has two of the seven cases, and the last case tries an
        // out-of-reach change half the time.
        for (int i = 0, n = static_cast<int>(rng_() % 5); i < n; ++i) {
            switch (rng_() % 7) {
            case 0: ChangeFile(t); break;
            case 1: AddFile(t, RandomDir(t)); break;
            case 2: RemoveFile(t); break;
            case 3: AddDirectory(t); break;
            case 4: RemoveDirectory(t); break;
            case 5: ChangeFile(t); break;
            default:
                // OutOfReach comes first in the &&, so it is always called and the random sequence
                // does not depend on earlier outcomes. Any one change makes the tree possibly
                // unreachable.
                if (rng_() % 2 == 0) reachable = !OutOfReach(t, tre) && reachable;
                break;
            }
        }
        return t;
    }

private:
    std::string RandomDir(const Tree& t)
    {
        std::vector<std::string> dirs{""};
        dirs.insert(dirs.end(), t.dirs.begin(), t.dirs.end());
        return Pick(rng_, dirs);
    }

    // Root entries get no leading '/', which matches ReadTree's relative paths.
    static std::string Join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

    // Data file or ".i" index of the login pack or the other pack. Only the pack methods change
    // these. A login.dat made inside a new directory is not one of them.
    bool IsPackFile(const std::string& path) const
    {
        std::vector<std::string> packs;
        if (!loginName_.empty()) packs.push_back(Join(loginDir_, loginName_));
        if (hasOther_) packs.push_back(Join(otherDir_, "res.dat"));
        for (const std::string& pack : packs) {
            if (path == pack || path == pack + ".i") return true;
        }
        return false;
    }

    // In a .upd package a ".i" file is an index patch: one that is no index
    // (shorter than the header) reaches an installation only when it is new.
    bool PlainIndexOutOfReach(const std::string& path) const
    {
        // old_ is null and tre_ false until NewTree runs, so this is false while the old tree is
        // built. Afterwards it blocks re-adding or changing a ".i" path the old tree had.
        return !tre_ && path.size() > 2 && path.compare(path.size() - 2, 2, ".i") == 0 && old_ && old_->files.count(path);
    }

    // Map order keeps Pick reproducible for a seed.
    std::vector<std::string> OrdinaryFiles(const Tree& t) const
    {
        std::vector<std::string> out;
        for (const auto& [path, bytes] : t.files) {
            if (!IsPackFile(path)) out.push_back(path);
        }
        return out;
    }

    void AddFile(Tree& t, const std::string& dir)
    {
        const std::string path = Join(dir, Pick(rng_, kFileNames));
        // An existing path is not overwritten here, so an add never turns into a change. Example:
        // an index removed by RemoveFile cannot come back in a .upd tree.
        if (t.Has(path) || IsPackFile(path) || PlainIndexOutOfReach(path)) return;
        // ".i" files get 0 to 99 bytes, always shorter than the 136-byte pack header; other files
        // get 0 to 2999 bytes.
        const bool index = path.compare(path.size() - 2, 2, ".i") == 0;
        t.files[path] = RandomBytes(rng_, rng_() % (index ? 100 : 3000));
    }

    void ChangeFile(Tree& t)
    {
        std::vector<std::string> files = OrdinaryFiles(t);
        if (files.empty()) return;
        const std::string path = Pick(rng_, files);
        if (PlainIndexOutOfReach(path)) return;
        std::string& bytes = t.files[path];
        // The empty check also protects the modulo by bytes.size() below. Otherwise, half the time
        // one byte has bit 0x40 flipped, which changes the content at the same size.
        if (bytes.empty() || rng_() % 2) {
            const bool index = path.compare(path.size() - 2, 2, ".i") == 0;
            bytes = RandomBytes(rng_, rng_() % (index ? 100 : 3000));
        } else {
            bytes[rng_() % bytes.size()] ^= 0x40;
        }
    }

    void RemoveFile(Tree& t)
    {
        std::vector<std::string> files = OrdinaryFiles(t);
        // Pack files are never removed this way; only RemoveDirectory can drop them.
        if (!files.empty()) t.files.erase(Pick(rng_, files));
    }

    // Copied whole by the launcher, special names included.
    void AddDirectory(Tree& t)
    {
        // Names from "new0" to "new999"; paths over 60 characters are skipped, which limits the
        // nesting.
        const std::string dir = Join(RandomDir(t), "new" + std::to_string(rng_() % 1000));
        if (t.Has(dir) || dir.size() > 60) return;
        t.dirs.insert(dir);
        // One new directory in four stays empty, so creating an empty directory is tested too.
        if (rng_() % 4 == 0) return;  // stays empty
        for (int i = 0, n = 1 + static_cast<int>(rng_() % 3); i < n; ++i) AddFile(t, dir);
        if (rng_() % 2) t.files[dir + "/del.lst"] = "a.txt b.bin";
        if (rng_() % 2) PutPack(t, dir, "login.dat", RandomPack(rng_, 2, 50));
        if (rng_() % 2) {
            t.dirs.insert(dir + "/deep");
            t.files[dir + "/deep/x.i"] = RandomBytes(rng_, 20);
        }
    }

    void RemoveDirectory(Tree& t)
    {
        std::vector<std::string> dirs(t.dirs.begin(), t.dirs.end());
        if (dirs.empty()) return;
        const std::string dir = Pick(rng_, dirs);
        // The '/' keeps "ui" from matching "uiX"; rfind at position 0 tests for a prefix. Pack
        // files inside go too, and the pack methods then find them missing and return.
        const std::string prefix = dir + "/";
        for (auto it = t.files.begin(); it != t.files.end();)
            it = it->first.rfind(prefix, 0) == 0 ? t.files.erase(it) : std::next(it);
        for (auto it = t.dirs.begin(); it != t.dirs.end();)
            it = (*it == dir || it->rfind(prefix, 0) == 0) ? t.dirs.erase(it) : std::next(it);
    }

    // The inverse of IndexBytes. The header is the first 136 bytes, then each full 20-byte record
    // is read little-endian, and a trailing partial record is ignored. Example: bytes 01 02 03 04
    // give 0x04030201. at() throws if either file is missing.
    static Pack ReadPack(const Tree& t, const std::string& dataPath)
    {
        Pack pack;
        const std::string& index = t.files.at(dataPath + ".i");
        pack.header = index.substr(0, 136);
        for (size_t at = 136; at + 20 <= index.size(); at += 20) {
            auto get = [&](size_t o, int w) {
                std::uint32_t v = 0;
                for (int i = w - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(index[at + o + i]);
                return v;
            };
            pack.records.push_back({get(0, 4), get(4, 4), static_cast<std::uint16_t>(get(8, 2)),
                                    static_cast<std::uint16_t>(get(10, 2)), get(12, 4), get(16, 4)});
        }
        pack.data = t.files.at(dataPath);
        return pack;
    }

    static void PutPack(Tree& t, const std::string& dir, const std::string& name, const Pack& pack)
    {
        t.files[Join(dir, name)] = pack.data;
        t.files[Join(dir, name) + ".i"] = IndexBytes(pack);
    }

    // A game update of the login pack: in a .upd package through the
    // merge; a .tre package ships only its index, so only attributes change.
    void ChangeLoginPack(Tree& t, bool tre)
    {
        const std::string path = Join(loginDir_, loginName_);
        // Once: the layout two merges leave (an entry grown, then shrunk
        // in its new place) is not one a single merge makes.
        if (loginName_.empty() || !t.files.count(path) || loginChanged_) return;
        loginChanged_ = true;
        Pack pack = ReadPack(t, path);
        // Packs here are made with at least one entry, so the modulo is safe. The data file stays
        // unchanged and only c differs.
        if (tre) {
            PackRecord& r = pack.records[rng_() % pack.records.size()];
            r.c = static_cast<std::uint32_t>(rng_());
            PutPack(t, loginDir_, loginName_, pack);
            return;
        }
        std::vector<EntryChange> changes;
        std::set<std::uint32_t> slots;
        for (int i = 0, n = 1 + static_cast<int>(rng_() % 4); i < n; ++i) {
            const std::uint32_t slot = static_cast<std::uint32_t>(rng_() % pack.records.size());
            // Each slot changes once. A second change would see the layout left by the first.
            if (!slots.insert(slot).second) continue;
            const std::uint32_t old = pack.records[slot].size;
            const int kind = static_cast<int>(rng_() % 4);
            // For a zero-size entry, "shrinks" gives zero bytes, the same size. "Attributes only"
            // keeps the stored bytes, so only the new a, b, c and d differ.
            std::string bytes = kind == 0   ? RandomBytes(rng_, old)                              // same size
                                : kind == 1 ? RandomBytes(rng_, old ? rng_() % old : 0)           // shrinks
                                : kind == 2 ? RandomBytes(rng_, old + 1 + rng_() % 200)           // grows
                                            : pack.data.substr(pack.records[slot].offset, old);  // attributes only
            // Offset and size 0 are placeholders; GameMerge sets both.
            changes.push_back({slot, bytes, RandomAttributes(rng_, 0, 0)});
        }
        // Zero to two new entries in consecutive slots from the record count. Example: with 5
        // records and n = 2, slots 5 and 6 are appended in that order.
        for (std::uint32_t slot = static_cast<std::uint32_t>(pack.records.size()), n = rng_() % 3; n > 0; --n, ++slot)
            changes.push_back({slot, RandomBytes(rng_, rng_() % 150), RandomAttributes(rng_, 0, 0)});
        PutPack(t, loginDir_, loginName_, GameMerge(pack, changes));
    }

    // Another pack: its data file is an ordinary file; in a .upd package
    // its index can only mark entries as not present.
    void ChangeOtherPack(Tree& t, bool tre)
    {
        const std::string path = Join(otherDir_, "res.dat");
        if (!hasOther_ || !t.files.count(path)) return;
        Pack pack = ReadPack(t, path);
        // One to 100 bytes are appended, so the data is never empty and the offset modulo below is
        // safe.
        pack.data += RandomBytes(rng_, 1 + rng_() % 100);
        for (PackRecord& r : pack.records) {
            if (rng_() % 3) continue;
            // About a third of the records get new attributes. Offsets point into the data in a
            // .tre package and are kNotPresent in a .upd package.
            r = RandomAttributes(rng_, tre ? static_cast<std::uint32_t>(rng_() % pack.data.size()) : kNotPresent,
                                 static_cast<std::uint32_t>(rng_() % 100));
        }
        // Half the time a new not-present record with size 7 is appended.
        if (rng_() % 2) pack.records.push_back(RandomAttributes(rng_, kNotPresent, 7));
        PutPack(t, otherDir_, "res.dat", pack);
    }

    // Changes the launcher cannot make; the builder must refuse them (or
    // find they happen to be reachable after all). False when nothing was
    // changed.
    bool OutOfReach(Tree& t, bool tre)
    {
        const std::string login = Join(loginDir_, loginName_);
        const std::string other = Join(otherDir_, "res.dat");
        switch (rng_() % 3) {
        case 0:
            // Without a login pack this returns false, so reachable is left unchanged.
            if (loginName_.empty() || !t.files.count(login)) return false;
            // Repacked: a .upd merge never moves entries; a .tre never
            // installs login.dat.
            PutPack(t, loginDir_, loginName_, RandomPack(rng_, 3, 100));
            return true;
        case 1:
            if (tre || !hasOther_ || !t.files.count(other)) return false;
            // Entries with local data in another pack's index.
            PutPack(t, otherDir_, "res.dat", RandomPack(rng_, 2, 40));
            return true;
        default: {
            std::vector<std::string> files = OrdinaryFiles(t);
            if (files.empty()) return false;
            const std::string file = Pick(rng_, files);
            // A file becomes a directory of the same path holding one file.
            t.files.erase(file);
            t.dirs.insert(file);
            t.files[file + "/inside.txt"] = "x";
            return true;
        }
        }
    }

    // All choices come from this generator in call order, so one seed gives the same pair of trees
    // only while the sequence of calls stays the same.
    std::mt19937 rng_;
    const Tree* old_ = nullptr;
    bool tre_ = false;
    bool loginChanged_ = false;
    std::string loginDir_, loginName_;  // no login pack: empty name
    bool hasOther_ = false;
    std::string otherDir_;
};

// The installation must hold exactly the new tree's files; a directory it
// holds beyond them can only be one the new tree removed, left empty.
void ExpectInstalledTree(const Tree& installed, const Tree& expected, const Tree& old, const std::string& label)
{
    // Counts the files; the loop at the end also names each leftover file.
    EXPECT_EQ(installed.files.size(), expected.files.size()) << label;
    for (const auto& [path, bytes] : expected.files) {
        auto it = installed.files.find(path);
        if (it == installed.files.end()) {
            ADD_FAILURE() << label << ": missing " << path;
        } else if (it->second != bytes) {
            ADD_FAILURE() << label << ": " << path << " differs (" << it->second.size() << " bytes, expected "
                          << bytes.size() << ")";
        }
    }
    for (const auto& [path, bytes] : installed.files) {
        if (!expected.files.count(path)) ADD_FAILURE() << label << ": left over " << path;
    }
    for (const std::string& dir : expected.dirs) EXPECT_TRUE(installed.dirs.count(dir)) << label << ": no directory " << dir;
    // An extra directory must have been in the old tree and must hold no installed file, which the
    // "dir/" prefix test checks.
    for (const std::string& dir : installed.dirs) {
        if (expected.dirs.count(dir)) continue;
        EXPECT_TRUE(old.dirs.count(dir)) << label << ": new directory " << dir;
        for (const auto& [path, bytes] : installed.files)
            EXPECT_NE(path.rfind(dir + "/", 0), 0u) << label << ": removed directory " << dir << " holds " << path;
    }
}

unsigned Seed()
{
    // Parsed as base 10; text that is not a number gives seed 0.
    if (const char* fixed = std::getenv("LIVEUPDATE_ROUND_TRIP_SEED")) return static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    return std::random_device{}();
}

TEST(PackageRoundTrip, BuiltPackagesInstallExactlyTheNewTree)
{
    const unsigned seed = Seed();
    std::cout << "round-trip seed " << seed << " (LIVEUPDATE_ROUND_TRIP_SEED=" << seed << " repeats it)\n";
    std::mt19937 seeds(seed);
    int built = 0, refused = 0;
    // Forty rounds; rounds 2, 5, 8 and so on build .tre packages, 13 in all.
    for (int round = 0; round < 40; ++round) {
        const unsigned caseSeed = seeds();
        const bool tre = round % 3 == 2;
        const std::string label = "case seed " + std::to_string(caseSeed) + (tre ? " (.tre)" : " (.upd)");
        // The case seed alone rebuilds both trees; the round number decides tre.
        TreeMaker maker(caseSeed);
        const Tree oldTree = maker.OldTree();
        bool reachable = true;
        const Tree newTree = maker.NewTree(oldTree, tre, reachable);

        // A fresh directory each round, removed when the round ends.
        TempDir dir;
        const fs::path root = dir.path();
        oldTree.Write(root / "old");
        newTree.Write(root / "new");
        const std::string package = (root / (tre ? "p.tre" : "p.upd")).string();
        const int exit = RunProgram(kTool, {"package", (root / "old").string(), (root / "new").string(), package});
        // std::includes on the sorted sets: every new directory is an old one, so directories were
        // only removed.
        const bool onlyDirectoriesGone = std::includes(oldTree.dirs.begin(), oldTree.dirs.end(), newTree.dirs.begin(),
                                                       newTree.dirs.end());
        // With equal files and no new directory, the test expects exit code 1 and does not look
        // for a package.
        if (oldTree.files == newTree.files && onlyDirectoriesGone) {
            EXPECT_EQ(exit, 1) << label << ": nothing the launcher does would change the installation";
            continue;
        }
        // A reachable tree must build. For an unreachable one, exit 1 counts as a refusal and must
        // leave no package file. A build that succeeds anyway falls through and must install
        // exactly.
        if (reachable) {
            ASSERT_EQ(exit, 0) << label << ": the launcher can reach this tree";
        } else if (exit == 1) {
            ++refused;
            EXPECT_FALSE(fs::exists(package)) << label;
            continue;
        }
        ASSERT_EQ(exit, 0) << label;
        ++built;

        const fs::path unpacked = root / "unpacked";
        // Python's zipfile unpacks the package, as a reader separate from the launcher's code.
        ASSERT_EQ(RunProgram("/usr/bin/env", {"python3", "-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])",
                                              package, unpacked.string()}),
                  0)
            << label;
        // The install goes into a copy, which keeps "old" for later comparison.
        fs::copy(root / "old", root / "game", fs::copy_options::recursive);
        std::uint32_t installedBytes = 0, totalBytes = 0;
        NullLog log;
        const install::InstallTarget target{wxString::FromUTF8((root / "game").string() + "/"), installedBytes,
                                            totalBytes, {}, {}, &log};
        const wxString source = wxString::FromUTF8(unpacked.string());
        ASSERT_TRUE(install::WalkPackage(target, source, source, tre)) << label;
        ExpectInstalledTree(ReadTree(root / "game"), newTree, oldTree, label);
        // The test stops at the first failing round, so the output is about one case, repeatable
        // from the printed seed.
        if (::testing::Test::HasFailure()) return;
    }
    std::cout << built << " packages built and installed, " << refused << " trees refused as out of reach\n";
    // More than half the rounds must build and install, so refusals and no-op trees cannot let the
    // test pass without installing.
    EXPECT_GT(built, 20);
}

}  // namespace
}  // namespace testutil
