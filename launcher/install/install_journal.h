// The journal of a package installation: "install.journal" in the program
// directory. It records, before each change that installing the package
// again could not simply repeat, what undoes it: directories and files the
// package creates, the original length and overwritten bytes of pack files,
// files that "del.lst" removes (moved into "install.trash" meanwhile). The
// first record names the Version "version.ini" held when the installation
// started; the last one says that the package is installed and on disk.
// docs/architecture.md describes the order of writes and flushes.
#pragma once

#include "platform/os/journal_file.h"
#include "platform/os/tree_root.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace install {

constexpr const char* kJournalName = "install.journal";
constexpr const char* kTrashName = "install.trash";
// The package file being installed, kept beside the journal until the
// package is installed (the "temp" directory goes at every start), so that
// an installation cut short can be completed from it.
constexpr const char* kKeptPackageName = "install.package";
// Suffix of the temporary sibling of a file replaced by a rename.
constexpr const char* kTemporarySuffix = ".~install";

enum class RecordType : std::uint8_t {
    kBegin = 1,        // version text
    kPackage = 2,      // PackageRecord
    kDirCreated = 3,   // relative name
    kFileCreated = 4,  // relative name
    kTempCreated = 5,  // relative name of the temporary file
    kFileUndo = 6,     // FileUndo
    kFileDone = 7,     // FileDone
    kDeleted = 8,      // relative name, name in the trash
    kComplete = 9,     // the last package is installed and on disk
    kRollback = 10,    // undoing has begun; names of the files left alone
    kWrites = 11,      // writes that undoing does not revert have begun
};

// The package an installation installs: where it was unpacked, how it is
// installed and, when the module said so, the Version it brings. Journals
// of earlier launchers hold the directory alone.
struct PackageRecord {
    std::string unpackDir;
    bool plainIndexCopy = false;
    // A full package: installed over a reset installation.
    bool fullPackage = false;
    // The package file is kept as kKeptPackageName.
    bool keptPackage = false;
    // The Version the package brings; empty when unknown.
    std::string version;
};

std::string EncodePackageRecord(const PackageRecord& package);
bool DecodePackageRecord(const std::string& payload, PackageRecord& out);

// What undoes the change of one file: its original length and the bytes
// that the change overwrites below that length. Bytes the change writes
// in place that installing the package again writes once more (pack data
// entries) need no copy.
struct FileUndo {
    std::string relative;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    struct Region {
        std::uint64_t offset = 0;
        std::string bytes;
    };
    std::vector<Region> regions;
};

// The state a change left a file in: a later change by anyone else (a
// later package replacing the pack, say) shows as a difference, and the
// undo is then not applied to what is no longer the changed file.
struct FileDone {
    std::string relative;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    // The checksum covers the bytes from checkFrom to checkTo.
    std::uint64_t checkFrom = 0;
    std::uint64_t checkTo = 0;
    std::uint32_t checksum = 0;
};

// Builds the payload of a kFileUndo record region by region, so that an
// undo of many small regions (the records of an index) needs no string of
// its own for each.
class FileUndoEncoder {
public:
    // The file's name, identity and length (its regions are not taken).
    explicit FileUndoEncoder(const FileUndo& file);
    // The bytes that restore the file at offset; a region that begins where
    // the last one ends extends it.
    void Add(std::uint64_t offset, const void* bytes, std::size_t size);
    const std::string& Relative() const { return relative_; }
    // The payload; nothing may be added after it.
    std::string Finish();

private:
    std::string relative_;
    std::string data_;
    std::size_t countAt_ = 0;
    std::uint32_t count_ = 0;
    std::size_t lastSizeAt_ = 0;
    std::uint64_t lastEnd_ = 0;
};

std::string EncodeFileUndo(const FileUndo& undo);
bool DecodeFileUndo(const std::string& payload, FileUndo& out);
std::string EncodeFileDone(const FileDone& done);
bool DecodeFileDone(const std::string& payload, FileDone& out);
// CRC-32 of the bytes from..to of the file; false when they cannot be read.
bool ChecksumRange(const os::FileHandle& file, std::uint64_t from, std::uint64_t to, std::uint32_t& out);

// A journal as found in the program directory.
struct JournalContents {
    os::JournalFile file;  // open and locked
    std::vector<os::JournalRecord> records;
    bool damaged = false;       // bytes after the last valid record
    bool hasBegin = false;      // the first record is a whole kBegin
    std::string beginVersion;   // its version text
    bool complete = false;      // the last record is kComplete
    bool unrevertedWrites = false;  // a kWrites record is there
    std::vector<PackageRecord> packages;  // in the order they were begun
};

enum class JournalOpen { kMissing, kBusy, kFailed, kOpened };
JournalOpen OpenJournal(const os::TreeRoot& root, JournalContents& out);

// Writes the journal of the installation in progress.
class InstallJournal {
public:
    enum class StartResult {
        kStarted,
        // An earlier installation was cut short or failed: it must be
        // recovered (at the next start) before anything is installed.
        kUnfinished,
        // Another process is installing or recovering.
        kBusy,
        kFailed,
    };

    // Starts recording the installation of package while "version.ini"
    // names currentVersion. A journal whose packages are all installed is
    // committed first when the version has changed since, and continued
    // when it has not (the version step of its package has not come yet,
    // so undoing must reach back to it).
    StartResult Start(const os::TreeRoot& root, const std::string& currentVersion, const PackageRecord& package);

    // Each of these is on disk when it returns, before the change it
    // describes can be.
    bool DirCreated(const std::string& relative);
    bool FileCreated(const std::string& relative);
    bool TempCreated(const std::string& relative);
    // These are appended only; Sync() puts them on disk before the changes.
    bool Undo(const FileUndo& undo);
    bool Undo(FileUndoEncoder& undo);
    bool Done(const FileDone& done);
    bool Deleted(const std::string& relative, const std::string& trashName);
    bool Sync();
    // Called before a write that the undo leaves in place (a file written
    // whole, an entry rewritten in place): undoing then no longer gives the
    // old version exactly, only a tree that installing the package again
    // completes. Recorded (and on disk) once per journal.
    bool BeforeUnrevertedWrite();
    // Whether the journal holds an undo for the file: a package that then
    // replaces the file whole must keep its whole content first, since the
    // earlier undo only covers the bytes its own change overwrote.
    bool HasUndo(const std::string& relative) const { return withUndo_.count(relative) > 0; }
    // Flushes everything the installation wrote and records that the
    // package is installed; the kept package file is no longer needed then.
    bool Complete();

    // The trash directory (created on first use; invalid when it cannot
    // be) and a new name in it.
    const os::Directory& Trash();
    std::string NextTrashName();
    // Records that the entries relatives are to move into the trash, each
    // under the name given in trashNames, and puts the records on disk
    // before any of them moves. False when the trash or a record cannot be
    // made.
    bool BeforeMovingToTrash(const std::vector<std::string>& relatives, std::vector<std::string>& trashNames);

private:
    bool AppendNamed(RecordType type, const std::string& relative);

    const os::TreeRoot* root_ = nullptr;
    os::JournalFile file_;
    os::Directory trash_;
    std::uint64_t trashCount_ = 0;
    std::set<std::string> withUndo_;
    bool writesRecorded_ = false;
};

}  // namespace install
