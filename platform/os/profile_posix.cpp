#include "profile.h"

#include "replace_file.h"
#include "text_conv.h"
#include "whole_file.h"

#include <algorithm>
#include <cwctype>
#include <locale.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <wctype.h>

namespace os {
namespace {

// One line of the file without its line end.
struct Line {
    std::string_view text;
    std::size_t end;  // offset just past the line end
};

// Splits at LF; a CR before the LF (or before the end) belongs to the line
// end. These bytes never occur inside a multibyte character of the
// encodings a locale may use.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
    bool Next(Line& line)
    {
        if (pos_ >= bytes_.size()) return false;
        std::size_t lf = bytes_.find('\n', pos_);
        const std::size_t stop = lf == std::string_view::npos ? bytes_.size() : lf;
        std::size_t textEnd = stop;
        if (textEnd > pos_ && bytes_[textEnd - 1] == '\r') --textEnd;
        line.text = bytes_.substr(pos_, textEnd - pos_);
        pos_ = lf == std::string_view::npos ? bytes_.size() : lf + 1;
        line.end = pos_;
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Locale text of a line; bytes that are no character of the locale become
// U+FFFD.
std::wstring Decode(std::string_view bytes)
{
    // Every locale's encoding keeps ASCII as it is.
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::wstring(bytes.begin(), bytes.end());
    return FromAnsiLenient(bytes);
}

std::string Encode(const std::wstring& text)
{
    std::string out;
    if (ToAnsi(text, out)) return out;
    out.clear();
    for (wchar_t c : text) {
        std::string one;
        out += ToAnsi(std::wstring(1, c), one) ? one : std::string("?");
    }
    return out;
}

// Case folding of the full Unicode range, independent of the process locale.
locale_t FoldLocale()
{
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l ? l : newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return loc;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size()) return false;
    const locale_t loc = FoldLocale();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && towlower_l(static_cast<wint_t>(a[i]), loc) != towlower_l(static_cast<wint_t>(b[i]), loc))
            return false;
    }
    return true;
}

bool IsHeader(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    return first != std::string_view::npos && text[first] == '[';
}

// Name inside "[name]": up to the first ']' (or the line end), trimmed.
std::wstring_view HeaderName(std::wstring_view line)
{
    line = Trim(line);
    line.remove_prefix(1);
    const std::size_t close = line.find(L']');
    if (close != std::wstring_view::npos) line = line.substr(0, close);
    return Trim(line);
}

// A "key=value" line split at its first '='; false for other lines.
bool SplitEntry(std::wstring_view line, std::wstring_view& key, std::wstring_view& value)
{
    const std::size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

std::wstring_view Unquote(std::wstring_view value)
{
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

// What a caller sees in a C buffer of bufferChars characters.
std::wstring FitBuffer(std::wstring_view text, std::size_t bufferChars)
{
    const std::size_t nul = text.find(L'\0');
    if (nul != std::wstring_view::npos) text = text.substr(0, nul);
    if (bufferChars == 0) return {};
    return std::wstring(text.substr(0, std::min(text.size(), bufferChars - 1)));
}

// Where key lives in the file: the line of the first matching key of the
// first matching section, or the position to insert it.
struct Location {
    bool sectionFound = false;
    bool keyFound = false;
    std::size_t keyBegin = 0, keyEnd = 0;  // the key's line, without its line end
    std::size_t insertAt = 0;              // after the section's last non-blank line
    bool insertNeedsNewline = false;       // that line does not end with LF (end of file)
};

// A last line may end without LF (or with a lone CR); what follows it must
// start a line of its own.
bool EndsWithLf(std::string_view bytes, const Line& line)
{
    return line.end > 0 && bytes[line.end - 1] == '\n';
}

Location Locate(std::string_view bytes, const std::wstring& section, const std::wstring& key)
{
    Location loc;
    LineReader reader(bytes);
    Line line;
    bool inSection = false;
    std::size_t begin = 0;
    while (reader.Next(line)) {
        const std::size_t lineBegin = begin;
        begin = line.end;
        if (IsHeader(line.text)) {
            if (inSection) break;  // the first matching section has ended
            inSection = EqualNoCase(HeaderName(Decode(line.text)), section);
            if (inSection) {
                loc.sectionFound = true;
                loc.insertAt = line.end;
                loc.insertNeedsNewline = !EndsWithLf(bytes, line);
            }
            continue;
        }
        if (!inSection) continue;
        if (line.text.find_first_not_of(" \t") != std::string_view::npos) {
            loc.insertAt = line.end;
            loc.insertNeedsNewline = !EndsWithLf(bytes, line);
        }
        const std::wstring text = Decode(line.text);
        std::wstring_view name, value;
        if (SplitEntry(text, name, value) && EqualNoCase(name, key)) {
            loc.keyFound = true;
            loc.keyBegin = lineBegin;
            loc.keyEnd = lineBegin + line.text.size();
            return loc;
        }
    }
    return loc;
}

std::mutex& WriteMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

ProfileFile::ProfileFile(const std::wstring& path) : readable_(ReadWholeFile(path, bytes_)) {}

std::wstring ProfileFile::GetString(const std::wstring& section, const std::wstring& key,
                                    const std::wstring& defaultValue, std::size_t bufferChars) const
{
    if (readable_) {
        const Location loc = Locate(bytes_.view(), section, key);
        if (loc.keyFound) {
            const std::wstring text = Decode(bytes_.view().substr(loc.keyBegin, loc.keyEnd - loc.keyBegin));
            std::wstring_view name, value;
            SplitEntry(text, name, value);
            return FitBuffer(Unquote(value), bufferChars);
        }
    }
    std::wstring_view def = defaultValue;
    while (!def.empty() && IsBlank(def.back())) def.remove_suffix(1);
    return FitBuffer(def, bufferChars);
}

std::vector<std::wstring> ProfileFile::SectionNames(std::size_t bufferChars) const
{
    std::vector<std::wstring> names;
    if (!readable_ || bufferChars < 2) return names;
    std::size_t room = bufferChars - 1;  // the list's closing NUL
    LineReader reader(bytes_.view());
    Line line;
    while (room > 1 && reader.Next(line)) {
        if (!IsHeader(line.text)) continue;
        std::wstring name = FitBuffer(HeaderName(Decode(line.text)), room);
        room -= name.size() + 1;
        names.push_back(std::move(name));
    }
    return names;
}

std::wstring GetPrivateProfileString(const std::wstring& section, const std::wstring& key,
                                     const std::wstring& defaultValue, std::size_t bufferChars,
                                     const std::wstring& path)
{
    return ProfileFile(path).GetString(section, key, defaultValue, bufferChars);
}

std::vector<std::wstring> GetPrivateProfileSectionNames(std::size_t bufferChars, const std::wstring& path)
{
    return ProfileFile(path).SectionNames(bufferChars);
}

bool WritePrivateProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                               const std::wstring& path)
{
    std::lock_guard lock(WriteMutex());
    FileBytes file;
    struct stat st {};
    if (::stat(NativePath(path).c_str(), &st) == 0 && !ReadWholeFile(path, file)) return false;
    const std::string_view bytes = file.view();

    const std::string entry = Encode(key + L"=" + value);
    const Location loc = Locate(bytes, section, key);
    std::string out;
    if (loc.keyFound) {
        out.append(bytes.substr(0, loc.keyBegin)).append(entry).append(bytes.substr(loc.keyEnd));
    } else if (loc.sectionFound) {
        out = bytes.substr(0, loc.insertAt);
        if (loc.insertNeedsNewline) out += '\n';
        out.append(entry).append("\n").append(bytes.substr(loc.insertAt));
    } else {
        out = bytes;
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += Encode(L"[" + section + L"]") + "\n" + entry + "\n";
    }
    return ReplaceFileContent(path, out);
}

}  // namespace os
