#include "launcher/install/zip_extract.h"

#include "platform/os/file_modes.h"
#include "platform/os/replace_file.h"
#include "platform/os/directory.h"
#include "platform/os/name_limits.h"
#include "platform/os/text_conv.h"
#include "platform/zip/zip_archive.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace unpack {

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMacOsX = 19;
constexpr std::uint32_t kDosDirectory = 0x10;
// The file type bits of a Unix mode as archives store it.
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixDirectory = 0040000;
constexpr std::uint32_t kUnixLink = 0120000;
constexpr std::uint16_t kExtendedTimestamp = 0x5455;
// Temporary names of a file being written: ".~unzip", ".~unzip1", ...
constexpr const char* kTemporaryName = ".~unzip";
constexpr int kTemporaryNames = 100;

using platform_zip::ZipArchive;
using platform_zip::ZipEntry;

struct Entry {
    std::string rawName;
    std::vector<std::string> components;
    bool isDirectory = false;
    bool isLink = false;
    std::uint32_t mode = 0644;
    std::time_t mtime = 0;
    std::uint64_t size = 0;
};

struct DirectoryStamp {
    std::vector<std::string> components;
    std::uint32_t mode;
    std::time_t mtime;
};

std::string Describe(const std::string& name, const std::string& reason) { return name + ": " + reason; }

std::string SystemReason(int error) { return std::strerror(error); }

bool IsUtf8(const std::string& bytes) { return os::ToUtf8(os::FromUtf8(bytes)) == bytes; }

// The stored name as a relative path: either separator, no drive prefix, no
// leading separators, nothing up to and including the last ".." component,
// and no empty or "." components.
std::vector<std::string> CleanName(std::string name)
{
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) name.erase(0, 2);
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") {
            components.clear();
        } else if (!part.empty() && part != ".") {
            components.push_back(std::move(part));
        }
        start = end + 1;
    }
    return components;
}

std::time_t DosTime(const tm_unz& date)
{
    std::tm t{};
    t.tm_sec = static_cast<int>(date.tm_sec);
    t.tm_min = static_cast<int>(date.tm_min);
    t.tm_hour = static_cast<int>(date.tm_hour);
    t.tm_mday = static_cast<int>(date.tm_mday);
    t.tm_mon = static_cast<int>(date.tm_mon);
    t.tm_year = static_cast<int>(date.tm_year) - 1900;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The UTC modification time of an extended-timestamp extra field, which
// zip writers on this platform add to the local DOS time.
bool ExtendedMtime(const std::vector<unsigned char>& extra, std::time_t& mtime)
{
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::uint16_t id = static_cast<std::uint16_t>(extra[at] | (extra[at + 1] << 8));
        const std::size_t size = static_cast<std::size_t>(extra[at + 2] | (extra[at + 3] << 8));
        const std::size_t data = at + 4;
        if (data + size > extra.size()) return false;
        if (id == kExtendedTimestamp && size >= 5 && (extra[data] & 1)) {
            const std::uint32_t value = static_cast<std::uint32_t>(extra[data + 1]) |
                                        (static_cast<std::uint32_t>(extra[data + 2]) << 8) |
                                        (static_cast<std::uint32_t>(extra[data + 3]) << 16) |
                                        (static_cast<std::uint32_t>(extra[data + 4]) << 24);
            mtime = static_cast<std::time_t>(static_cast<std::int32_t>(value));
            return true;
        }
        at = data + size;
    }
    return false;
}

// Reads the current entry's header; false when the archive cannot say.
bool ReadEntry(unzFile zip, Entry& entry)
{
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string name(info.size_filename, '\0');
    std::vector<unsigned char> extra(info.size_file_extra);
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()),
                                extra.empty() ? nullptr : extra.data(), static_cast<uLong>(extra.size()), nullptr,
                                0) != UNZ_OK)
        return false;

    entry.rawName = name;
    entry.size = info.uncompressed_size;
    entry.isDirectory = !name.empty() && (name.back() == '/' || name.back() == '\\');
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    const auto attributes = static_cast<std::uint32_t>(info.external_fa);
    const std::uint32_t unixMode = attributes >> 16;
    const bool unixAttributes = (host == kHostUnix || host == kHostMacOsX) && unixMode != 0;
    if (unixAttributes) {
        entry.isLink = (unixMode & kUnixTypeMask) == kUnixLink;
        if ((unixMode & kUnixTypeMask) == kUnixDirectory) entry.isDirectory = true;
    } else if (attributes & kDosDirectory) {
        entry.isDirectory = true;
    }
    // Set-id and sticky bits and write access for others from a download
    // are never applied, and the launcher keeps the access it needs to
    // install and remove the tree.
    const std::uint32_t ownerAccess = entry.isDirectory ? 0700 : 0600;
    if (unixAttributes) {
        entry.mode = os::InstalledMode(unixMode) | ownerAccess;
    } else {
        entry.mode = entry.isDirectory ? 0755 : 0644;
    }
    if (!ExtendedMtime(extra, entry.mtime)) entry.mtime = DosTime(info.tmu_date);
    entry.components = CleanName(name);
    return true;
}

// Why an entry is left out, or empty when it may be extracted below destDir.
std::string RefusalOf(const Entry& entry, const os::NativeString& destDir)
{
    if (entry.isLink) return "symbolic link";
    // The system ends a name at its first NUL byte: "..\0" would be "..".
    if (entry.rawName.find('\0') != std::string::npos) return "name contains a NUL byte";
    if (!IsUtf8(entry.rawName)) return "name is not UTF-8";
    if (entry.components.empty()) return "empty name";
    std::size_t length = destDir.size();
    for (const std::string& part : entry.components) {
        const std::size_t partLength = os::NativeLength(part);
        if (partLength > os::kMaxNameLength) return "name too long";
        if (std::string why = os::NameRefusal(part); !why.empty()) return why;
        length += 1 + partLength;
    }
    if (length >= os::kMaxPathLength) return "path too long";
    return {};
}

// Opens (and with create, makes) the directory chain below root without
// following a symbolic link. reason says why it failed; refused is set when
// the chain passes through a symbolic link.
os::Directory OpenDirectories(const os::Directory& root, const std::vector<std::string>& components, std::size_t count,
                              bool create, std::string& reason, bool& refused)
{
    os::Directory current = root.Duplicate();
    if (!current) {
        reason = SystemReason(errno);
        return {};
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& part = components[i];
        if (create && !current.MakeDirectory(part, 0755) && errno != EEXIST) {
            reason = "cannot create directory " + components[i] + ": " + SystemReason(errno);
            return {};
        }
        os::Directory next = current.OpenSubdirectory(part);
        if (!next) {
            const int error = errno;
            os::EntryStatus st;
            if (current.Status(part, st) && st.IsLink()) {
                refused = true;
                reason = "passes through the symbolic link " + components[i];
            } else {
                reason = "cannot open directory " + components[i] + ": " + SystemReason(error);
            }
            return {};
        }
        current = std::move(next);
    }
    return current;
}


// Writes the entry's data to a temporary sibling and renames it over the
// name, so that an existing file (or a link planted in its place) is
// replaced rather than written through.
std::string WriteFile(unzFile zip, const Entry& entry, const os::Directory& parent, std::vector<char>& buffer)
{
    const std::string& name = entry.components.back();
    // The temporary name must not be that of an entry extracted before,
    // which would be lost: a name in use is passed over, never removed.
    os::ReplacementFile out;
    bool created = false;
    for (int attempt = 0; attempt < kTemporaryNames && !created; ++attempt) {
        const std::string temporary = kTemporaryName + (attempt > 0 ? std::to_string(attempt) : std::string());
        created = out.Create(parent, name, temporary, entry.mode, false);
        if (!created && errno != EEXIST) break;
    }
    if (!created) return "cannot create: " + SystemReason(errno);

    std::string reason;
    ZipEntry reader(zip);
    if (!reader.IsOpen()) reason = "cannot read the entry";
    std::uint64_t written = 0;
    while (reason.empty() && written < entry.size) {
        // Never more than the header's size, whatever the data holds.
        const auto want = static_cast<unsigned>(std::min<std::uint64_t>(buffer.size(), entry.size - written));
        const int got = reader.Read(buffer.data(), want);
        if (got < 0) {
            reason = "damaged data";
        } else if (got == 0) {
            reason = "data ends before the size its header states";
        } else if (!out.WriteAll(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            reason = "cannot write: " + SystemReason(errno);
        } else {
            written += static_cast<std::uint64_t>(got);
        }
    }
    if (reason.empty() && reader.Close() != UNZ_OK) reason = "data does not match its checksum";
    if (!reason.empty()) return reason;
    os::SetFileTimes(out.File(), entry.mtime);
    // Closing reports a failed write-back; the rename then replaces
    // whatever the name held, a link included.
    if (!out.Commit(os::Durability::kDeferred)) return "cannot write or replace: " + SystemReason(errno);
    return {};
}

}  // namespace

bool ArchiveContentBytes(const os::NativeString& archivePath, std::uint64_t& bytes, std::uint64_t& entries)
{
    bytes = 0;
    entries = 0;
    ZipArchive zip(archivePath);
    unz_global_info64 global{};
    if (!zip.get() || unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return false;
    for (std::uint64_t i = 0; i < global.number_entry; ++i) {
        unz_file_info64 info{};
        if ((i == 0 ? unzGoToFirstFile(zip.get()) : unzGoToNextFile(zip.get())) != UNZ_OK ||
            unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return false;
        }
        bytes += info.uncompressed_size;
        ++entries;
    }
    return true;
}

ExtractResult ExtractArchive(const os::NativeString& archivePath, const os::NativeString& destDir,
                             const ExtractProgress& progress)
{
    ExtractResult result;
    ZipArchive zip(archivePath);
    unz_global_info64 global{};
    if (!zip.get() || unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return result;
    std::error_code ec;
    std::filesystem::create_directories(destDir, ec);
    const os::Directory root = os::Directory::OpenPath(destDir);
    if (!root) return result;
    result.opened = true;

    const std::uint64_t total = global.number_entry;
    std::vector<char> buffer(kBufferBytes);
    std::vector<DirectoryStamp> directories;
    for (std::uint64_t i = 0; i < total; ++i) {
        const int moved = i == 0 ? unzGoToFirstFile(zip.get()) : unzGoToNextFile(zip.get());
        Entry entry;
        if (moved != UNZ_OK || !ReadEntry(zip.get(), entry)) {
            result.failure = Describe("entry " + std::to_string(i + 1), "the archive's directory is damaged");
            break;
        }
        std::string reason = RefusalOf(entry, destDir);
        bool refused = !reason.empty();
        if (!refused) {
            const std::size_t parents = entry.components.size() - (entry.isDirectory ? 0 : 1);
            const os::Directory parent = OpenDirectories(root, entry.components, parents, true, reason, refused);
            if (parent && entry.isDirectory) {
                directories.push_back({entry.components, entry.mode, entry.mtime});
            } else if (parent) {
                reason = WriteFile(zip.get(), entry, parent, buffer);
            }
        }
        if (refused) {
            result.refused.push_back(Describe(entry.rawName, reason));
        } else if (!reason.empty()) {
            result.failure = Describe(entry.rawName, reason);
            break;
        }
        if (progress) progress(i + 1, total);
    }

    // Directory times last, deepest first: writing into a directory changes
    // its own time.
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
        std::string reason;
        bool refused = false;
        const os::Directory dir = OpenDirectories(root, it->components, it->components.size(), false, reason, refused);
        if (!dir) continue;
        os::SetPermissions(dir.Handle(), it->mode);
        os::SetFileTimes(dir.Handle(), it->mtime);
    }
    return result;
}

}  // namespace unpack
