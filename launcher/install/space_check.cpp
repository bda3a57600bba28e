/*
 * Estimates the disk room an update step needs and reads what the target's file system offers.
 * Every file is counted in whole 4096-byte blocks plus a block of bookkeeping, and a fixed margin
 * is added. SpaceToInstall walks the unpacked tree and sorts files by their lower-cased names, as
 * the installer does.
 */
#include "launcher/install/space_check.h"

#include "launcher/install/fs_path.h"
#include "launcher/install/zip_extract.h"
#include "platform/os/disk_space.h"
#include "platform/os/entry_status.h"
#include "platform/os/text_conv.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace install {
namespace {

constexpr std::uint64_t kBlock = 4096;
// Journal, settings and directory entries beside the files themselves.
constexpr std::uint64_t kMargin = 1 << 20;

// Rounds up to whole blocks: 0 stays 0, 1 gives 4096, 4097 gives 8192.
std::uint64_t Blocks(std::uint64_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

std::uint64_t RegularFileSize(const std::filesystem::path& path)
{
    os::EntryStatus st;
    // A missing path or a non-file counts 0, so an uninstalled file is charged whole.
    return os::PathStatus(path.native(), st) && st.IsFile() ? st.size : 0;
}

std::string Lower(std::string text)
{
    // Only ASCII letters are lowered; UTF-8 bytes above 127 stay as they are.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool SpaceToUnpack(const wxString& archive, SpaceNeed& need)
{
    const std::filesystem::path path = FsPath(archive);
    std::uint64_t bytes = 0, entries = 0;
    if (!unpack::ArchiveContentBytes(path.native(), bytes, entries) ||
        !os::AvailableBytes(path.parent_path().native(), need.available)) {
        return false;
    }
    // One block per entry plus one more: 10 entries of 1,000,000 bytes need 1,000,000 + 11·4096 +
    // 1,048,576.
    need.needed = bytes + (entries + 1) * kBlock + kMargin;
    return true;
}

bool SpaceToInstall(const wxString& unpackDir, const wxString& programDir, bool fullPackage, bool plainIndexCopy,
                    SpaceNeed& need)
{
    namespace fs = std::filesystem;
    const fs::path root = FsPath(unpackDir);
    const fs::path target = FsPath(programDir);
    if (!os::AvailableBytes(target.native(), need.available)) return false;
    std::uint64_t needed = kMargin, transient = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) {
            needed += kBlock;
            continue;
        }
        const std::uint64_t size = Blocks(it->file_size(ec)) + kBlock;
        const fs::path relative = it->path().lexically_relative(root);
        const std::string name = Lower(os::ToUtf8(os::FromNativePath(relative.filename().native())));
        if (fullPackage) {
            needed += size;
        } else if (EndsWith(name, ".i") && !plainIndexCopy) {
            needed += 2 * size;
            if (name == "login.dat.i") needed += Blocks(RegularFileSize(it->path().parent_path() / "login.dat"));
        } else if (name != "login.dat" && name != "del.lst") {
            const std::uint64_t installed = Blocks(RegularFileSize(target / relative));
            // A replaced file costs at least one block. For example, size 12288 with 20480
            // installed gives min(20480, 8192) = 8192, so 4096 is added.
            needed += size - std::min(installed, size - kBlock);
            transient = std::max(transient, std::min(installed, size));
        }
    }
    if (ec) return false;
    // Only the largest transient copy is added, once.
    need.needed = needed + transient;
    return true;
}

wxString MegabytesText(std::uint64_t bytes)
{
    return wxString::Format(wxS("%.1f MB"), static_cast<double>(bytes) / (1024.0 * 1024.0));
}

}  // namespace install
