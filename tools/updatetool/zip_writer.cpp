/*
 * Builds a zip package through minizip into a partial file created beside the destination, and
 * gives it the final name only in Commit. Calls go Open, then any number of AddDirectory,
 * AddBytes, AddFile or AddFileRanges, then Commit. Each Add opens one entry, streams its data in
 * pieces of at most kChunk bytes and closes the entry. zip_, file_ and dir_ are the shared state.
 * Abandon closes and drops all three, and the destructor and every failure in Open and Commit go
 * through it.
 */
#include "zip_writer.h"

#include "modules/liveupdate/file_path.h"
#include "platform/os/file_range.h"
#include "platform/os/entry_status.h"
#include "platform/os/new_file.h"
#include "platform/os/process_list.h"

#include <minizip/ioapi.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace updatetool {
namespace {

// "Made by" Unix (3), so that readers take the permission bits from the
// upper half of the external attributes.
constexpr uLong kMadeByUnix = (3u << 8) | 30u;
// General purpose flag bit 11: the name is UTF-8.
constexpr uLong kUtf8Names = 1u << 11;
// 1 MiB is the most handed to minizip per write and the size of the read buffer in AddFileRanges.
// It fits the unsigned length that zipWriteInFileInZip takes.
constexpr size_t kChunk = 1 << 20;
// Packages are served by a web server: readable by all.
constexpr std::uint32_t kPackageMode = 0644;

// Converts mtime to local time for the zip date. tm_year counts from 1900, so 1900 is added back,
// and tm_mon stays 0-based.
zip_fileinfo FileInfo(bool directory, unsigned mode, std::time_t mtime)
{
    zip_fileinfo info{};
    std::tm tm{};
#ifdef _WIN32
    const bool converted = localtime_s(&tm, &mtime) == 0;
#else
    const bool converted = localtime_r(&mtime, &tm) != nullptr;
#endif
    if (!converted || tm.tm_year < 80) {
        // The zip date cannot go before 1980.
        tm = std::tm{};
        // The fallback date is 1 January 1980 at 00:00, with tm_mon left at 0.
        tm.tm_year = 80;
        tm.tm_mday = 1;
    }
    info.tmz_date.tm_sec = static_cast<uInt>(tm.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(tm.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(tm.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(tm.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(tm.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(tm.tm_year + 1900);
    // Unix file types as archives store them: directory, regular file.
    const unsigned type = directory ? 0040000u : 0100000u;
    // The low byte keeps the DOS directory attribute.
    info.external_fa = (static_cast<uLong>(type | (mode & 07777)) << 16) | (directory ? 0x10u : 0u);
    return info;
}

// minizip writes through stdio on a duplicate of the partial file's
// handle, which it is handed in place of a file name.
voidpf ZCALLBACK OpenDescriptor(voidpf, const void* file, int)
{
    // file is the address of the FileHandle that Open passes to zipOpen2_64 as the name.
    return os::StreamOnDuplicate(*static_cast<const os::FileHandle*>(file), "wb");
}

}  // namespace

ZipWriter::~ZipWriter() { Abandon(); }

// The zip_ check makes Abandon safe to call twice. Afterwards the writer holds nothing, so Open
// can run again.
void ZipWriter::Abandon()
{
    if (zip_) {
        zipClose(static_cast<zipFile>(zip_), nullptr);
        zip_ = nullptr;
    }
    file_.reset();
    dir_ = os::Directory();
}

bool ZipWriter::Open(const std::string& path, std::string& error)
{
    // Any earlier archive is abandoned first, so a reused writer starts clean.
    Abandon();
    path_ = path;
    std::string name;
    // name receives the destination's last component. The partial file is created in the same
    // directory as name plus the suffix: out/app.zip with process 4242 gives app.zip.partial-4242.
    dir_ = os::OpenParentDirectory(liveupdate::FilePath(path).native(), name);
    file_.emplace();
    const std::string suffix = ".partial-" + std::to_string(os::CurrentProcessId());
    if (!dir_ || !file_->Create(dir_, name, name + suffix, kPackageMode)) {
        error = "cannot create " + path + suffix + ": " + std::strerror(errno);
        Abandon();
        return false;
    }
    zlib_filefunc64_def io{};
    // The stdio callbacks are kept, except that open is replaced so minizip receives a handle
    // instead of a path.
    fill_fopen64_filefunc(&io);
    io.zopen64_file = OpenDescriptor;
    zip_ = zipOpen2_64(&file_->File(), APPEND_STATUS_CREATE, nullptr, &io);
    if (!zip_) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        Abandon();
        return false;
    }
    return true;
}

bool ZipWriter::OpenEntry(const std::string& name, bool directory, unsigned mode, std::time_t mtime,
                          std::uint64_t size, std::string& error)
{
    const zip_fileinfo info = FileInfo(directory, mode, mtime);
    // The trailing '/' marks a directory entry in the zip.
    const std::string entryName = directory ? name + "/" : name;
    // The size must be known before any data is written. A 5 GiB entry gets zip64; a size of
    // 0xFFFFFFFE does not.
    const int zip64 = size >= 0xFFFFFFFFull ? 1 : 0;
    // Directories are stored with no data. Files use raw deflate (-MAX_WBITS), as zip requires.
    const int method = directory ? 0 : Z_DEFLATED;
    if (zipOpenNewFileInZip4_64(static_cast<zipFile>(zip_), entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                method, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, kMadeByUnix, kUtf8Names, zip64) != ZIP_OK) {
        error = "cannot add " + entryName + " to " + path_;
        return false;
    }
    return true;
}

bool ZipWriter::WriteEntryData(const char* data, size_t size, std::string& error)
{
    while (size > 0) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(size, kChunk));
        if (zipWriteInFileInZip(static_cast<zipFile>(zip_), data, n) != ZIP_OK) {
            error = "cannot write " + path_;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool ZipWriter::CloseEntry(std::string& error)
{
    if (zipCloseFileInZip(static_cast<zipFile>(zip_)) != ZIP_OK) {
        error = "cannot write " + path_;
        return false;
    }
    return true;
}

bool ZipWriter::AddDirectory(const std::string& name, unsigned mode, std::time_t mtime, std::string& error)
{
    return OpenEntry(name, true, mode, mtime, 0, error) && CloseEntry(error);
}

bool ZipWriter::AddBytes(const std::string& name, const std::string& bytes, unsigned mode, std::time_t mtime,
                         std::string& error)
{
    return OpenEntry(name, false, mode, mtime, bytes.size(), error) &&
           WriteEntryData(bytes.data(), bytes.size(), error) && CloseEntry(error);
}

bool ZipWriter::AddFile(const std::string& name, const std::string& path, unsigned mode, std::time_t mtime,
                        std::string& error)
{
    os::EntryStatus st;
    if (!os::PathStatus(liveupdate::FilePath(path).native(), st, true)) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // The whole file is taken as one range, from offset 0 for st.size bytes.
    return AddFileRanges(name, path, {{0, st.size}}, mode, mtime, error);
}

bool ZipWriter::AddFileRanges(const std::string& name, const std::string& path, const std::vector<FileRange>& ranges,
                              unsigned mode, std::time_t mtime, std::string& error)
{
    const os::FileHandle fd = os::OpenFileForReading(liveupdate::FilePath(path).native());
    if (!fd) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::uint64_t total = 0;
    // The sum of the ranges is the entry's declared size, which OpenEntry needs for its zip64
    // choice.
    for (const FileRange& r : ranges) total += r.size;
    if (!OpenEntry(name, false, mode, mtime, total, error)) return false;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (const FileRange& r : ranges) {
        for (std::uint64_t done = 0; done < r.size;) {
            const std::uint64_t want = std::min<std::uint64_t>(kChunk, r.size - done);
            // A short or failed read stops with an error, leaving the entry open.
            if (os::ReadAt(fd, r.offset + done, buffer.get(), want) != static_cast<std::int64_t>(want)) {
                error = "cannot read " + path + " (it changed while the package was made?)";
                return false;
            }
            if (!WriteEntryData(buffer.get(), static_cast<size_t>(want), error)) return false;
            done += want;
        }
    }
    return CloseEntry(error);
}

bool ZipWriter::Commit(std::string& error)
{
    // zip_ is cleared whether or not zipClose succeeds, so the later Abandon does not close the
    // archive a second time.
    const int closed = zipClose(static_cast<zipFile>(zip_), nullptr);
    zip_ = nullptr;
    if (closed != ZIP_OK) {
        error = "cannot finish " + path_;
        Abandon();
        return false;
    }
    // The package is on disk before it takes its name.
    if (!file_->Commit(os::Durability::kContent)) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        Abandon();
        return false;
    }
    // zip_ is already null here, so this only releases file_ and dir_.
    Abandon();
    return true;
}

}  // namespace updatetool
