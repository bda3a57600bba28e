/*
 * Parses /proc/PID/maps text line by line, moving a string_view cursor past each field. Lines that
 * fail any check are dropped. FindMapping and StackMapping binary-search with upper_bound on each
 * mapping's end, relying on the ascending address order in which the kernel lists mappings.
 */
#include "memory_map.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace minidump {
namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";

bool ReadHex(std::string_view& text, std::uint64_t& value)
{
    // Reads hex digits without a "0x" prefix and fails when no digit is there.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool Skip(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

void SkipBlanks(std::string_view& text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

std::string_view NextField(std::string_view& text)
{
    SkipBlanks(text);
    // When no space is left, find returns npos and min takes the rest of the text as the field.
    const std::size_t n = std::min(text.find(' '), text.size());
    const std::string_view field = text.substr(0, n);
    text.remove_prefix(n);
    return field;
}

// "start-end perms offset dev inode   path"
bool ParseLine(std::string_view line, Mapping& m)
{
    if (!ReadHex(line, m.start) || !Skip(line, '-') || !ReadHex(line, m.end) || m.end < m.start) return false;
    const std::string_view perms = NextField(line);
    // Permissions look like "r-xp": index 0 is read access and index 2 is execute.
    if (perms.size() < 4) return false;
    m.readable = perms[0] == 'r';
    m.executable = perms[2] == 'x';
    SkipBlanks(line);
    if (!ReadHex(line, m.offset)) return false;
    NextField(line);  // device
    const std::string_view inode = NextField(line);
    // The inode is decimal; an empty field fails the parse.
    if (std::from_chars(inode.data(), inode.data() + inode.size(), m.inode).ec != std::errc()) return false;
    SkipBlanks(line);
    // The rest of the line is the path, spaces included; anonymous mappings leave it empty.
    std::string_view path = line;
    // The strict comparison keeps a path that is nothing but " (deleted)" intact.
    if (path.size() > kDeletedSuffix.size() && path.substr(path.size() - kDeletedSuffix.size()) == kDeletedSuffix) {
        path.remove_suffix(kDeletedSuffix.size());
        m.deleted = true;
    }
    m.path = std::string(path);
    return true;
}

}  // namespace

std::vector<Mapping> ParseMaps(std::string_view text)
{
    std::vector<Mapping> maps;
    while (!text.empty()) {
        const std::size_t eol = std::min(text.find('\n'), text.size());
        Mapping m;
        if (ParseLine(text.substr(0, eol), m)) maps.push_back(std::move(m));
        // A last line without a newline has eol equal to the size, and the min empties the text.
        text.remove_prefix(std::min(eol + 1, text.size()));
    }
    return maps;
}

const Mapping* FindMapping(const std::vector<Mapping>& maps, std::uint64_t address)
{
    // Finds the first mapping ending above the address. With [0x1000,0x2000) and [0x3000,0x4000),
    // the address 0x2800 lands on the second mapping, fails Contains, and gives null.
    const auto it = std::upper_bound(maps.begin(), maps.end(), address,
                                     [](std::uint64_t a, const Mapping& m) { return a < m.end; });
    return it != maps.end() && it->Contains(address) ? &*it : nullptr;
}

const Mapping* StackMapping(const std::vector<Mapping>& maps, std::uint64_t sp)
{
    // The first mapping ending above sp: it holds sp or lies above the gap sp is in.
    const auto it = std::upper_bound(maps.begin(), maps.end(), sp,
                                     [](std::uint64_t a, const Mapping& m) { return a < m.end; });
    if (it == maps.end()) return nullptr;
    // sp lies in a gap below this mapping; only the main stack's "[stack]" mapping claims it.
    if (!it->Contains(sp)) return it->readable && it->path == "[stack]" ? &*it : nullptr;
    if (it->readable) return &*it;
    const auto above = std::next(it);
    // An unreadable mapping holding sp is taken as a guard page; the stack is the readable mapping
    // that starts exactly where it ends.
    return above != maps.end() && above->start == it->end && above->readable ? &*above : nullptr;
}

}  // namespace minidump
