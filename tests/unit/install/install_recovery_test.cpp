// The installation journal at the next start: damaged journals, packs that
// changed after the journal recorded them, and the record framing itself.
#include "install_fixture.h"
#include "tree_snapshot.h"

#include "launcher/install/install_journal.h"
#include "launcher/install/install_recovery.h"
#include "launcher/install/install_state.h"
#include "launcher/install/package_walk.h"
#include "platform/os/journal_file.h"


using namespace installtest;

namespace {

// A game with a pack merged by package A ("login.dat", entries rewritten in
// place, grown and new), an index patched by it ("sound.dat.i"), a file its
// "del.lst" removes and a directory it brings; package B, a ".tre", replaces
// both indexes whole.
class Recovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeGame(game);
        WriteAll(pkgA / "a.txt", "new a");
        WriteAll(pkgA / "newdir/n.txt", "n");
        WriteAll(pkgA / "del.lst", "old.txt");
        WriteAll(pkgA / "login.dat", "XXXXYYYYYYZZZ");
        WriteAll(pkgA / "login.dat.i", PatchBytes({{{0, 4, 1, 1, 1, 1}, 0}, {{4, 6, 2, 2, 2, 2}, 1}, {{10, 3, 3, 3, 3, 3}, 9}}));
        WriteAll(pkgA / "sound.dat.i", PatchBytes({{{0, 7, 4, 4, 4, 4}, 1}, {{0, 8, 5, 5, 5, 5}, 5}}));
        WriteAll(pkgB / "login.dat.i", IndexBytes({{0, 4, 7, 7, 7, 7}, {16, 6, 7, 7, 7, 7}}));
        WriteAll(pkgB / "sound.dat.i", IndexBytes({{0xFFFFFFFF, 9, 8, 8, 8, 8}}));
        WriteAll(pkgB / "b.txt", "b");
    }

    static void MakeGame(const fs::path& at)
    {
        fs::remove_all(at);
        WriteAll(at / "a.txt", "old a");
        WriteAll(at / "old.txt", "obsolete");
        WriteAll(at / "login.dat", "AAAABBBBCCCC");
        WriteAll(at / "login.dat.i", IndexBytes({{0, 4, 0, 0, 0, 0}, {4, 4, 0, 0, 0, 0}, {8, 4, 0, 0, 0, 0}}));
        WriteAll(at / "sound.dat.i", IndexBytes({{0, 3, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0}}));
    }

    // currentVersion: what "version.ini" names; brings: the Version the
    // package brings, when the journal is told.
    bool Install(const fs::path& into, const fs::path& package, bool tre, const std::string& currentVersion,
                 const std::string& brings = {}, bool completesIncomplete = false)
    {
        std::uint32_t installed = 0, total = 0;
        const install::InstallTarget target{Wx(into) + wxS("/"), installed, total, {}, {}, nullptr};
        install::PackageToInstall toInstall;
        toInstall.unpackDir = Wx(package);
        toInstall.plainIndexCopy = tre;
        toInstall.version = brings;
        toInstall.completesIncomplete = completesIncomplete;
        return install::InstallPackage(target, toInstall, currentVersion);
    }

    install::RecoveryReport Recover(const fs::path& at, const std::string& current)
    {
        os::TreeRoot root;
        EXPECT_TRUE(root.Open(at.native()));
        restored.clear();
        return install::RecoverInstall(root, current, [this](const std::string& version) {
            restored.push_back(version);
            return true;
        });
    }

    // The tree an uninterrupted update gives: each package, its version
    // step, and the next start that keeps the installation.
    Tree Uninterrupted(bool withB)
    {
        const fs::path at = dir / "reference";
        MakeGame(at);
        EXPECT_TRUE(Install(at, pkgA, false, "1"));
        if (withB) {
            EXPECT_TRUE(Install(at, pkgB, true, "2"));
        }
        EXPECT_EQ(Recover(at, withB ? "3" : "2").outcome, install::RecoveryOutcome::kCommitted);
        return Snapshot(at);
    }

    TempDir dir;
    fs::path game = dir / "game";
    fs::path pkgA = dir / "temp/a";
    fs::path pkgB = dir / "temp/b";
    fs::path journal = game / install::kJournalName;
    std::vector<std::string> restored;
};

// Offsets of the records in a journal file.
std::vector<std::size_t> RecordStarts(const Bytes& bytes)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 9 <= bytes.size(); at += 9 + GetLE32(bytes, at)) starts.push_back(at);
    return starts;
}

struct Damage {
    const char* name;
    // Changes the bytes of a journal whose last record says "complete".
    std::function<void(Bytes&)> apply;
    const char* currentVersion;  // what "version.ini" names at the next start
    install::RecoveryOutcome outcome;
    bool damaged;
};

TEST_F(Recovery, DamagedJournalsAreUsedUpToTheirLastWholeRecord)
{
    const auto last = [](const Bytes& b) { return RecordStarts(b).back(); };
    // Package A rewrites "a.txt" and entries of "login.dat" in place: undone
    // as far as it can be, the installation is incomplete until A is
    // installed again.
    const std::vector<Damage> cases = {
        {"complete record lost", [&](Bytes& b) { b.resize(last(b)); }, "2", install::RecoveryOutcome::kIncomplete,
         false},
        {"record before it torn", [&](Bytes& b) { b.resize(last(b) - 5); }, "2", install::RecoveryOutcome::kIncomplete,
         true},
        {"complete record with a wrong checksum", [&](Bytes& b) { b[last(b) + 4] ^= 0x5A; }, "2",
         install::RecoveryOutcome::kIncomplete, true},
        {"version step not saved, its Version unknown", [](Bytes&) {}, "1", install::RecoveryOutcome::kIncomplete,
         false},
        {"garbage after the complete record", [](Bytes& b) { b += "\x07\x00\x00"; }, "2",
         install::RecoveryOutcome::kCommitted, true},
        {"first record damaged", [](Bytes& b) { b[12] ^= 0x01; }, "2", install::RecoveryOutcome::kDiscarded, true},
    };
    const Tree before = Snapshot(game);
    const Tree reference = Uninterrupted(false);
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGame(game);
        ASSERT_TRUE(Install(game, pkgA, false, "1"));
        Tree afterA = Snapshot(game, {install::kJournalName, install::kTrashName});
        Bytes bytes = ReadAll(journal);
        c.apply(bytes);
        WriteAll(journal, bytes);

        const install::RecoveryReport report = Recover(game, c.currentVersion);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(report.damaged, c.damaged);
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_FALSE(fs::exists(game / install::kTrashName));
        if (c.outcome != install::RecoveryOutcome::kIncomplete) {
            // Nothing is undone on the strength of what cannot be read.
            EXPECT_EQ(Difference(Snapshot(game), afterA), "");
            EXPECT_TRUE(restored.empty());
            continue;
        }
        // Undone as far as installing again needs: the packs, the removed
        // file and the new directory; replaced plain files stay new.
        Tree expected = before;
        expected["a.txt"] = afterA["a.txt"];
        // Entries rewritten in place are written once more when the
        // package is installed again; only the length is undone.
        expected["login.dat"].replace(expected["login.dat"].find("AAAA"), 4, "XXXX");
        // Marked: only the package itself, or a full one, completes it.
        EXPECT_EQ(Difference(Snapshot(game, {install::kIncompleteName}), expected), "");
        EXPECT_TRUE(fs::exists(game / install::kIncompleteName));
        EXPECT_EQ(restored, (c.currentVersion == std::string("1") ? std::vector<std::string>{}
                                                                   : std::vector<std::string>{"1"}));
        EXPECT_FALSE(Install(game, pkgB, true, "1"));
        // The package installed again ends where an uninterrupted update does.
        ASSERT_TRUE(Install(game, pkgA, false, "1", {}, true));
        EXPECT_EQ(Recover(game, "2").outcome, install::RecoveryOutcome::kCommitted);
        EXPECT_EQ(Difference(Snapshot(game), reference), "");
    }
}

TEST_F(Recovery, PacksReplacedSinceTheJournalKeepTheirContent)
{
    // Replaced by something the journal knows nothing of (a reinstallation,
    // say): in place with the same size, and by a new file.
    ASSERT_TRUE(Install(game, pkgA, false, "1"));
    const Bytes newIndex = IndexBytes({{0, 1, 9, 9, 9, 9}, {1, 1, 9, 9, 9, 9}});
    const Bytes newSound = Bytes(ReadAll(game / "sound.dat.i").size(), 's');
    WriteAll(game / "sound.dat.i", newSound);
    fs::remove(game / "login.dat.i");
    WriteAll(game / "login.dat.i", newIndex);
    fs::remove(game / "login.dat");
    WriteAll(game / "login.dat", "new pack data");

    const install::RecoveryReport report = Recover(game, "1");
    EXPECT_EQ(report.outcome, install::RecoveryOutcome::kIncomplete);
    EXPECT_EQ(report.leftAlone, (std::vector<std::string>{"login.dat", "login.dat.i", "sound.dat.i"}));
    EXPECT_EQ(ReadAll(game / "login.dat.i"), newIndex);
    EXPECT_EQ(ReadAll(game / "sound.dat.i"), newSound);
    EXPECT_EQ(ReadAll(game / "login.dat"), "new pack data");
    // The rest is undone.
    EXPECT_EQ(ReadAll(game / "old.txt"), "obsolete");
    EXPECT_FALSE(fs::exists(game / "newdir"));
}

TEST_F(Recovery, PackReplacedByALaterPackageOfTheSameJournalIsUndoneToo)
{
    // A is installed but its version step never came; B continues the
    // journal and replaces both indexes whole, and is cut short.
    ASSERT_TRUE(Install(game, pkgA, false, "1"));
    ASSERT_TRUE(Install(game, pkgB, true, "1"));
    Bytes bytes = ReadAll(journal);
    bytes.resize(RecordStarts(bytes).back());
    WriteAll(journal, bytes);

    const install::RecoveryReport report = Recover(game, "1");
    EXPECT_EQ(report.outcome, install::RecoveryOutcome::kIncomplete);
    EXPECT_TRUE(report.leftAlone.empty());
    EXPECT_EQ(ReadAll(game / "login.dat.i"), IndexBytes({{0, 4, 0, 0, 0, 0}, {4, 4, 0, 0, 0, 0}, {8, 4, 0, 0, 0, 0}}));
    EXPECT_EQ(ReadAll(game / "sound.dat.i"), IndexBytes({{0, 3, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0}}));
    EXPECT_EQ(ReadAll(game / "login.dat").size(), 12u);

    ASSERT_TRUE(Install(game, pkgA, false, "1", {}, true));
    ASSERT_TRUE(Install(game, pkgB, true, "2"));
    EXPECT_EQ(Recover(game, "3").outcome, install::RecoveryOutcome::kCommitted);
    EXPECT_EQ(Difference(Snapshot(game), Uninterrupted(true)), "");
}

// The journal knows the Version the package brings: an installation that
// was complete when its version step was cut short is kept, the Version
// saved.
TEST_F(Recovery, CompleteInstallationWhoseVersionStepWasCutShortIsKept)
{
    ASSERT_TRUE(Install(game, pkgA, false, "1", "2"));
    const Tree afterA = Snapshot(game, {install::kJournalName, install::kTrashName});
    const install::RecoveryReport report = Recover(game, "1");
    EXPECT_EQ(report.outcome, install::RecoveryOutcome::kRolledForward);
    EXPECT_EQ(report.reachedVersion, "2");
    EXPECT_EQ(restored, std::vector<std::string>{"2"});
    EXPECT_EQ(Difference(Snapshot(game), afterA), "");
    EXPECT_EQ(Difference(Snapshot(game), Uninterrupted(false)), "");
}

// Only writes the undo reverts (a new directory, an index patch, a
// deletion list): undone, the installation is the old one exactly and is
// not marked.
TEST_F(Recovery, InstallationTheUndoRevertsWhollyIsTheOldOneAgain)
{
    const fs::path pkgC = dir / "temp/c";
    WriteAll(pkgC / "newdir/n.txt", "n");
    WriteAll(pkgC / "del.lst", "old.txt");
    WriteAll(pkgC / "sound.dat.i", PatchBytes({{{0, 7, 4, 4, 4, 4}, 1}, {{0, 8, 5, 5, 5, 5}, 5}}));
    const Tree before = Snapshot(game);
    ASSERT_TRUE(Install(game, pkgC, false, "1"));
    Bytes bytes = ReadAll(journal);
    bytes.resize(RecordStarts(bytes).back());
    WriteAll(journal, bytes);
    EXPECT_EQ(Recover(game, "1").outcome, install::RecoveryOutcome::kRolledBack);
    EXPECT_EQ(Difference(Snapshot(game), before), "");
}

TEST_F(Recovery, UnfinishedInstallationBlocksTheNextPackage)
{
    ASSERT_TRUE(Install(game, pkgA, false, "1"));
    Bytes bytes = ReadAll(journal);
    bytes.resize(RecordStarts(bytes).back());
    WriteAll(journal, bytes);
    CollectingLog log;
    std::uint32_t installed = 0, total = 0;
    const install::InstallTarget target{Wx(game) + wxS("/"), installed, total, {}, {}, &log};
    EXPECT_FALSE(install::InstallPackage(target, Wx(pkgB), Wx(pkgB), true, "2"));
    EXPECT_FALSE(fs::exists(game / "b.txt"));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].Find(wxS("completed or undone at the next start")), wxNOT_FOUND);
}

TEST(JournalFile, ReadsTheRecordsBeforeTheFirstDamagedOne)
{
    TempDir dir;
    const os::Directory dirFd = os::Directory::OpenPath(dir.path().native());
    {
        os::JournalFile journal;
        ASSERT_TRUE(journal.Create(dirFd, "j"));
        for (const char* payload : {"first", "", "third record"}) ASSERT_TRUE(journal.Append(3, payload));
    }
    const Bytes whole = ReadAll(dir / "j");
    const std::vector<std::size_t> starts = RecordStarts(whole);
    ASSERT_EQ(starts.size(), 3u);
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t records;
        bool damaged;
    };
    Bytes flippedPayload = whole, hugeLength = whole;
    flippedPayload[starts[1] - 2] ^= 0x20;
    hugeLength[starts[2] + 3] = '\x7F';
    const std::vector<Case> cases = {
        {"whole", whole, 3, false},
        {"cut inside the last head", whole.substr(0, starts[2] + 4), 2, true},
        {"cut inside the last payload", whole.substr(0, whole.size() - 1), 2, true},
        {"payload changed", flippedPayload, 0, true},
        {"length beyond the file", hugeLength, 2, true},
        {"garbage after the last", whole + "zz", 3, true},
        {"empty", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(dir / "j", c.bytes);
        os::JournalFile journal;
        ASSERT_EQ(journal.OpenExisting(dirFd, "j"), os::JournalFile::OpenResult::kOpened);
        std::vector<os::JournalRecord> records;
        bool damaged = false;
        ASSERT_TRUE(journal.ReadAll(records, damaged));
        EXPECT_EQ(records.size(), c.records);
        EXPECT_EQ(damaged, c.damaged);
        // Writing goes on right after the last whole record.
        ASSERT_TRUE(journal.Append(4, "next"));
        ASSERT_TRUE(journal.ReadAll(records, damaged));
        EXPECT_EQ(records.size(), c.records + 1);
        EXPECT_FALSE(damaged);
        EXPECT_EQ(records.back().payload, "next");
    }
}

// The undo of a file built region by region decodes to the regions given,
// neighbours joined, the file's fields kept.
TEST(FileUndoRecord, RegionsAddedOneByOneDecodeAsGiven)
{
    using Regions = std::vector<std::pair<std::uint64_t, Bytes>>;
    struct Case {
        const char* name;
        Regions added, decoded;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"apart", {{156, "abc"}, {100, "de"}}, {{156, "abc"}, {100, "de"}}},
        {"neighbours joined", {{136, "0123"}, {140, "4567"}, {144, ""}, {144, "89"}, {200, "x"}},
         {{136, "0123456789"}, {200, "x"}}},
        {"empty region first", {{7, ""}, {9, "z"}}, {{7, ""}, {9, "z"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install::FileUndo file;
        file.relative = "sub/pack.dat.i";
        file.device = 0x1122334455667788u;
        file.inode = 42;
        file.size = 0x100000000u + 5;
        install::FileUndoEncoder encoder(file);
        for (const auto& [offset, bytes] : c.added) encoder.Add(offset, bytes.data(), bytes.size());
        install::FileUndo decoded;
        ASSERT_TRUE(install::DecodeFileUndo(encoder.Finish(), decoded));
        EXPECT_EQ(decoded.relative, file.relative);
        EXPECT_EQ(decoded.device, file.device);
        EXPECT_EQ(decoded.inode, file.inode);
        EXPECT_EQ(decoded.size, file.size);
        Regions regions;
        for (const install::FileUndo::Region& region : decoded.regions) regions.emplace_back(region.offset, region.bytes);
        EXPECT_EQ(regions, c.decoded);
    }
}

TEST(JournalFile, HeldByOneProcessAtATime)
{
    TempDir dir;
    const os::Directory dirFd = os::Directory::OpenPath(dir.path().native());
    os::JournalFile writer;
    ASSERT_TRUE(writer.Create(dirFd, "j"));
    os::JournalFile second;
    EXPECT_FALSE(second.Create(dirFd, "j"));
    EXPECT_EQ(second.OpenExisting(dirFd, "j"), os::JournalFile::OpenResult::kBusy);
    ASSERT_TRUE(writer.Remove());
    EXPECT_EQ(second.OpenExisting(dirFd, "j"), os::JournalFile::OpenResult::kMissing);
}

}  // namespace
