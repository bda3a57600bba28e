/*
 * Loads a named skin resource into bytes: from the zip archive when a zip name is set, otherwise
 * from a plain file under the resource path. Both readers cap a file at kMaxEntryBytes. The zip
 * reader also caps the entry count and logs every refusal through wxLogError. The caller's bytes
 * change only on success, because each reader swaps them in at the end.
 */
#include "resource_reader.h"

#include "UIlib.h"
#include "skin_limits.h"

#include "platform/os/text_conv.h"
#include "platform/zip/zip_archive.h"

#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace DuiLib {
namespace {

using platform_zip::ZipArchive;
using platform_zip::ZipEntry;

// Passed to unzLocateFile as its case-sensitivity argument, so entry names match regardless of
// case.
constexpr int kCaseInsensitive = 2;

// What a damaged or hostile archive makes the reader refuse: an error
// record naming the archive and, where there is one, the entry.
bool Refuse(const std::wstring& zipPath, const std::string& entry, const wxString& why)
{
    // Returns false so a caller can write return Refuse(...). An empty entry gives a message
    // naming only the archive.
    if (entry.empty())
        wxLogError(wxS("skin archive %s: %s"), wxString(zipPath), why);
    else
        wxLogError(wxS("skin archive %s: %s %s"), wxString(zipPath), wxString::FromUTF8(entry), why);
    return false;
}

bool ReadFromZip(const std::wstring& zipPath, const std::wstring& name, std::string& bytes)
{
    // The archive is opened again on every call.
    ZipArchive zip(os::NativePath(zipPath));
    if (!zip.get()) return Refuse(zipPath, {}, wxS("missing, or not a zip archive (damaged or cut short)"));
    // Every look-up walks the archive's directory.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return Refuse(zipPath, {}, wxS("unreadable directory"));
    if (global.number_entry > skin::kMaxEntries)
        return Refuse(zipPath, {},
                      wxString::Format(wxS("%llu files, more than %llu; not read"),
                                       static_cast<unsigned long long>(global.number_entry),
                                       static_cast<unsigned long long>(skin::kMaxEntries)));
    std::string entryName = os::ToUtf8(name);
    // Backslashes become '/', the separator used in zip directories.
    std::replace(entryName.begin(), entryName.end(), '\\', '/');
    if (unzLocateFile(zip.get(), entryName.c_str(), kCaseInsensitive) != UNZ_OK)
        return Refuse(zipPath, {}, wxString::Format(wxS("no file %s (or a damaged directory)"), wxString::FromUTF8(entryName)));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return Refuse(zipPath, entryName, wxS("has an unreadable header"));
    // The header size is checked before the reserve, so the reservation never exceeds the limit.
    if (info.uncompressed_size > skin::kMaxEntryBytes)
        return Refuse(zipPath, entryName,
                      wxString::Format(wxS("holds %llu bytes, more than %llu; not read"),
                                       static_cast<unsigned long long>(info.uncompressed_size),
                                       static_cast<unsigned long long>(skin::kMaxEntryBytes)));
    ZipEntry entry(zip.get());
    if (!entry.IsOpen()) return Refuse(zipPath, entryName, wxS("cannot be unpacked"));
    std::string out;
    out.reserve(static_cast<std::size_t>(info.uncompressed_size));
    char buf[16384];
    for (;;) {
        // The reader stops at the size the directory states.
        const int n = entry.Read(buf, sizeof buf);
        if (n < 0) return Refuse(zipPath, entryName, wxS("is damaged (cannot be unpacked)"));
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    // A failing Close is reported as a checksum mismatch. The bytes are swapped in only after it
    // succeeds.
    if (entry.Close() != UNZ_OK) return Refuse(zipPath, entryName, wxS("is damaged (checksum differs)"));
    bytes.swap(out);
    return true;
}

bool ReadPlainFile(const std::wstring& path, std::string& bytes)
{
    std::ifstream in(std::filesystem::path(os::NativePath(path)), std::ios::binary);
    if (!in) return false;
    std::string out;
    char buf[16384];
    // Full chunks succeed; the final short read fails but has gcount > 0 and is appended, and the
    // next read ends the loop. A 20000-byte file reads 16384, then 3616.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        out.append(buf, static_cast<std::size_t>(in.gcount()));
        // The limit is checked per chunk, so up to one buffer beyond it is read before the file is
        // refused.
        if (out.size() > skin::kMaxEntryBytes) {
            wxLogError(wxS("skin file %s: more than %llu bytes; not read"), wxString(path),
                       static_cast<unsigned long long>(skin::kMaxEntryBytes));
            return false;
        }
    }
    // Only bad() means a read error; the loop's last read always sets failbit at end of file.
    if (in.bad()) return false;
    bytes.swap(out);
    return true;
}

}  // namespace

bool ReadResource(const std::wstring& name, std::string& bytes)
{
    // An empty name fails without logging.
    if (name.empty()) return false;
    const std::wstring dir = CPaintManagerUI::GetResourcePath();
    const std::wstring zip = CPaintManagerUI::GetResourceZip();
    // When a zip is set, a missing entry does not fall back to plain files.
    if (!zip.empty()) return ReadFromZip(dir + zip, name, bytes);
    std::wstring path = name;
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return ReadPlainFile(dir + path, bytes);
}

}  // namespace DuiLib
