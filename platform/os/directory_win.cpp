// The *at calls of POSIX on Windows: names are opened with NtCreateFile
// relative to the directory's handle, always with FILE_OPEN_REPARSE_POINT,
// and an entry that turns out to be a reparse point (a junction, a
// symbolic link, a mount point) is refused where POSIX would refuse a link
// (O_NOFOLLOW). Directory handles are opened without FILE_SHARE_DELETE:
// while one is open, neither it nor a directory above it can be renamed,
// removed or replaced by a junction, so the path of an open directory keeps
// naming it. Renames use that path with MoveFileExW and write-through.
#include "directory.h"

#include "win_error.h"
#include "win_names.h"
#include "win_status.h"

#include <winternl.h>

#include <vector>

namespace os {
namespace {

constexpr ULONG kShareFile = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kShareDirectory = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK kDirectoryAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// One component: no separator, no stream name, not "." or "..".
bool IsPlainName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

HANDLE OpenRelative(HANDLE dir, const std::string& utf8Name, ACCESS_MASK access, ULONG share, ULONG disposition,
                    ULONG options, ULONG attributes = FILE_ATTRIBUTE_NORMAL)
{
    std::wstring name = WideName(utf8Name);
    if (!IsPlainName(name)) {
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING unicode;
    unicode.Buffer = name.data();
    unicode.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    unicode.MaximumLength = unicode.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &unicode, OBJ_CASE_INSENSITIVE, dir, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status =
        ::NtCreateFile(&handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
                       options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (status < 0) {
        errno = ErrnoOfWindowsError(::RtlNtStatusToDosError(status));
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// Refuses a reparse point that was opened as itself, as O_NOFOLLOW does.
FileHandle RefuseReparsePoint(FileHandle handle)
{
    EntryStatus status;
    if (!handle || !StatusOfHandle(handle.Get(), status)) return FileHandle();
    if (status.IsLink()) {
        errno = ELOOP;
        return FileHandle();
    }
    return handle;
}

// The full path of an open directory, for the calls that take paths.
std::wstring PathOf(HANDLE dir)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(dir, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
}

bool SetDeleteOnClose(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) ||
           FailWithLastError();
}

}  // namespace

Directory Directory::OpenPath(const NativeString& path, bool followLink)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    FileHandle handle(::CreateFileW(path.c_str(), kDirectoryAccess, kShareDirectory, nullptr, OPEN_EXISTING, flags,
                                    nullptr));
    EntryStatus status;
    if (!handle) {
        FailWithLastError();
        return Directory();
    }
    if (!StatusOf(handle, status) || !status.IsDirectory()) {
        errno = status.IsLink() ? ELOOP : ENOTDIR;
        return Directory();
    }
    return Directory(std::move(handle));
}

FileHandle OpenFileForReading(const NativeString& path, bool followLink)
{
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    FileHandle handle(::CreateFileW(path.c_str(), GENERIC_READ, kShareFile, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle) {
        FailWithLastError();
        return handle;
    }
    return followLink ? std::move(handle) : RefuseReparsePoint(std::move(handle));
}

Directory Directory::Duplicate() const
{
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle_.Get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        FailWithLastError();
        return Directory();
    }
    return Directory(FileHandle(copy));
}

bool Directory::Status(const std::string& name, EntryStatus& out, bool followLink) const
{
    if (followLink) {
        const std::wstring base = PathOf(handle_.Get());
        if (base.empty()) return FailWithLastError();
        return PathStatus(base + L"\\" + WideName(name), out, true);
    }
    const FileHandle entry(OpenRelative(handle_.Get(), name, FILE_READ_ATTRIBUTES, kShareFile, FILE_OPEN, 0));
    if (!entry) return false;
    return StatusOf(entry, out);
}

FileHandle Directory::OpenFile(const std::string& name, FileAccess access, Creation creation,
                               std::uint32_t permissions) const
{
    // Permission bits have no meaning here; a file is made read-only by
    // nobody but its owner.
    (void)permissions;
    const ACCESS_MASK rights = (access == FileAccess::kRead    ? GENERIC_READ
                                : access == FileAccess::kWrite ? GENERIC_WRITE
                                                               : GENERIC_READ | GENERIC_WRITE) |
                               FILE_READ_ATTRIBUTES | DELETE;
    const ULONG disposition = creation == Creation::kCreateNew        ? FILE_CREATE
                              : creation == Creation::kOpenOrCreate     ? FILE_OPEN_IF
                              : creation == Creation::kTruncateExisting ? FILE_OVERWRITE
                                                                        : FILE_OPEN;
    return RefuseReparsePoint(
        FileHandle(OpenRelative(handle_.Get(), name, rights, kShareFile, disposition, FILE_NON_DIRECTORY_FILE)));
}

Directory Directory::OpenSubdirectory(const std::string& name) const
{
    return Directory(RefuseReparsePoint(FileHandle(
        OpenRelative(handle_.Get(), name, kDirectoryAccess, kShareDirectory, FILE_OPEN, FILE_DIRECTORY_FILE))));
}

bool Directory::MakeDirectory(const std::string& name, std::uint32_t) const
{
    const FileHandle made(OpenRelative(handle_.Get(), name, kDirectoryAccess, kShareFile, FILE_CREATE,
                                       FILE_DIRECTORY_FILE, FILE_ATTRIBUTE_DIRECTORY));
    return static_cast<bool>(made);
}

bool Directory::RemoveFile(const std::string& name) const
{
    const FileHandle entry(OpenRelative(handle_.Get(), name, DELETE | FILE_READ_ATTRIBUTES, kShareFile, FILE_OPEN, 0));
    EntryStatus status;
    if (!entry || !StatusOf(entry, status)) return false;
    if (status.IsDirectory()) {
        errno = EISDIR;
        return false;
    }
    return SetDeleteOnClose(entry.Get());
}

bool Directory::RemoveEmptyDirectory(const std::string& name) const
{
    const FileHandle entry(
        OpenRelative(handle_.Get(), name, DELETE | FILE_READ_ATTRIBUTES, kShareFile, FILE_OPEN, FILE_DIRECTORY_FILE));
    return entry && SetDeleteOnClose(entry.Get());
}

bool Directory::Rename(const std::string& name, const Directory& to, const std::string& toName, bool replace) const
{
    const std::wstring from = WideName(name), target = WideName(toName);
    if (!IsPlainName(from) || !IsPlainName(target)) {
        errno = EINVAL;
        return false;
    }
    const std::wstring fromDir = PathOf(handle_.Get()), toDir = PathOf(to.handle_.Get());
    if (fromDir.empty() || toDir.empty()) return FailWithLastError();
    // Write-through: the rename is on disk when the call returns, as the
    // callers' flush of the directory would make it on POSIX.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return ::MoveFileExW((fromDir + L"\\" + from).c_str(), (toDir + L"\\" + target).c_str(), flags) ||
           FailWithLastError();
}

bool Directory::List(std::vector<std::string>& names) const
{
    names.clear();
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
    for (;;) {
        if (!::GetFileInformationByHandleEx(handle_.Get(), kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
            return ::GetLastError() == ERROR_NO_MORE_FILES || FailWithLastError();
        }
        kind = FileFullDirectoryInfo;
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer.data() + at);
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") names.push_back(Utf8Name(name));
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
}

// NTFS logs the changes to names itself, and renames are written through
// (see Rename); a directory handle cannot be flushed without write access
// to the directory.
bool Directory::Sync() const { return static_cast<bool>(handle_); }

bool SetPermissions(const FileHandle&, std::uint32_t) { return true; }

bool SetFileTimes(const FileHandle& file, std::int64_t seconds)
{
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds + 11644473600LL) * 10000000u;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ::SetFileTime(file.Get(), nullptr, &time, &time) || FailWithLastError();
}

bool Truncate(const FileHandle& file, std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(file.Get(), FileEndOfFileInfo, &end, sizeof end) || FailWithLastError();
}

}  // namespace os
