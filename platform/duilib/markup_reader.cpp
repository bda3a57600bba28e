// CMarkupReader: XML text read forward in place. What it accepts, and how it
// reads names and values, follows the parser under CMarkup rule for rule
// (its default options, text taken as UTF-8), so that the two agree on every
// input; the unit tests and a fuzz target compare them.
#include "UIMarkup.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace DuiLib {
namespace {

enum : unsigned char {
    kBlank = 1,      // space, tab, LF, CR
    kNameStart = 2,  // letters, '_', ':' and every byte from 0x80
    kNameChar = 4,   // those, digits, '-' and '.'
    kValueStop = 8,  // what ends or changes an attribute value: NUL, quotes, '&', tab, LF, CR
};

constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || c == '_' || c == ':' || c >= 0x80) classes[c] |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') classes[c] |= kNameChar;
    }
    for (const int c : {' ', '\t', '\n', '\r'}) classes[c] |= kBlank;
    for (const int c : {'\0', '"', '\'', '&', '\t', '\n', '\r'}) classes[c] |= kValueStop;
    return classes;
}();

bool Is(char c, unsigned char kind)
{
    return kClasses[static_cast<unsigned char>(c)] & kind;
}

const char* SkipBlanks(const char* p)
{
    while (Is(*p, kBlank)) ++p;
    return p;
}

// Four bytes a turn, for fewer jumps per byte; the NUL that ends every text
// stops it before it could read past one.
const char* SkipName(const char* p)
{
    for (;; p += 4) {
        if (!Is(p[0], kNameChar)) return p;
        if (!Is(p[1], kNameChar)) return p + 1;
        if (!Is(p[2], kNameChar)) return p + 2;
        if (!Is(p[3], kNameChar)) return p + 3;
    }
}

// The first byte from p on that may end or change an attribute value (the
// same four bytes a turn; NUL is one).
const char* FindValueStop(const char* p)
{
    for (;; p += 4) {
        if (Is(p[0], kValueStop)) return p;
        if (Is(p[1], kValueStop)) return p + 1;
        if (Is(p[2], kValueStop)) return p + 2;
        if (Is(p[3], kValueStop)) return p + 3;
    }
}

// Past the first mark at or after p; null when the text ends first. The
// first NUL ends the text, as it ends the parser's.
const char* PastMark(const char* p, const char* mark)
{
    const char* found = std::strstr(p, mark);
    return found ? found + std::strlen(mark) : nullptr;
}

// Past the "]]>" closing the conditional section that starts at p ("<!["),
// nested sections included.
const char* PastConditionalSection(const char* p)
{
    int depth = 0;
    for (p += 3; *p;) {
        if (p[0] == '<' && p[1] == '!' && p[2] == '[') {
            p += 3;
            ++depth;
        } else if (p[0] == ']' && p[1] == ']' && p[2] == '>') {
            p += 3;
            if (depth-- == 0) return p;
        } else {
            ++p;
        }
    }
    return nullptr;
}

// Past the '>' closing the document type declaration that starts at p
// ("<!DOCTYPE"): declarations inside it nest, and quoted texts, processing
// instructions, comments and conditional sections are passed whole. Null
// when the text ends first or a '<' starts anything else.
const char* PastDoctype(const char* p)
{
    int depth = 0;
    for (p += 2; *p;) {
        if (p[0] == '<' && p[1] == '!' && p[2] != '-') {
            if (p[2] == '[') {
                p = PastConditionalSection(p);
                if (!p) return nullptr;
            } else {
                p += 2;
                ++depth;
            }
        } else if (p[0] == '"' || p[0] == '\'') {
            const char* close = std::strchr(p + 1, p[0]);
            if (!close) return nullptr;
            p = close + 1;
        } else if (p[0] == '<') {
            if (p[1] == '?') {
                p = PastMark(p + 2, "?>");
            } else if (p[1] == '!' && p[2] == '-' && p[3] == '-') {
                p = PastMark(p + 4, "-->");
            } else {
                return nullptr;
            }
            if (!p) return nullptr;
        } else if (p[0] == '>') {
            if (depth-- == 0) return p + 1;
            ++p;
        } else {
            ++p;
        }
    }
    return nullptr;
}

// The bytes the parser writes for a character number, taken modulo 2^32:
// one to three bytes below 0x10000, four from there (not checked further).
void AppendCharacter(std::string& out, std::uint32_t c)
{
    auto put = [&out](std::uint32_t byte) { out += static_cast<char>(static_cast<unsigned char>(byte)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

// The character reference ("&#N;", "&#xH;") or one of the five named
// entities at p ('&'): appends its text and returns the position after its
// ';'. Null for anything else, which stays as it is.
const char* DecodeReference(const char* p, std::string& out)
{
    const char* q = p + 1;
    if (*q == '#') {
        std::uint32_t c = 0;
        const char* digits;
        if (q[1] == 'x') {
            digits = q + 2;
            for (q = digits;; ++q) {
                const unsigned d = static_cast<unsigned char>(*q);
                if (d - '0' <= 9) {
                    c = c * 16 + (d - '0');
                } else if ((d | 0x20) - 'a' <= 5) {
                    c = c * 16 + ((d | 0x20) - 'a' + 10);
                } else {
                    break;
                }
            }
        } else {
            digits = q + 1;
            for (q = digits; static_cast<unsigned>(static_cast<unsigned char>(*q) - '0') <= 9; ++q)
                c = c * 10 + static_cast<unsigned>(*q - '0');
        }
        if (q == digits || *q != ';') return nullptr;
        AppendCharacter(out, c);
        return q + 1;
    }
    static constexpr struct {
        const char* name;
        std::size_t length;
        char text;
    } kEntities[] = {{"amp;", 4, '&'}, {"apos;", 5, '\''}, {"gt;", 3, '>'}, {"lt;", 3, '<'}, {"quot;", 5, '"'}};
    for (const auto& entity : kEntities) {
        if (std::strncmp(q, entity.name, entity.length) == 0) {
            out += entity.text;
            return q + entity.length;
        }
    }
    return nullptr;
}

}  // namespace

CMarkupReader::CMarkupReader(const char* text) : at_(text)
{
    // A UTF-8 byte order mark is not part of the document.
    if (at_[0] == '\xEF' && at_[1] == '\xBB' && at_[2] == '\xBF') at_ += 3;
}

CMarkupReader::Step CMarkupReader::Fail(const char* why)
{
    failed_ = true;
    error_ = why;
    return Step::kError;
}

CMarkupReader::Step CMarkupReader::Next()
{
    if (failed_) return Step::kError;
    if (emptyElementEnds_) {
        emptyElementEnds_ = false;
        attributes_.clear();
        return Step::kEndElement;
    }
    for (;;) {
        if (*at_ == '\0') {
            if (!open_.empty()) return Fail("an element is not closed");
            if (!sawElement_) return Fail("no root element");
            return Step::kEnd;
        }
        if (*at_ != '<') {
            // Text, inside an element or around them: nobody reads it here.
            const char* tag = std::strchr(at_, '<');
            at_ = tag ? tag : at_ + std::strlen(at_);
            continue;
        }
        const char next = at_[1];
        if (Is(next, kNameStart)) return StartElement();
        if (next == '/') return EndElement();
        if (next != '?' && next != '!') return Fail("unrecognized tag");
        if (!SkipMarkup()) return Step::kError;
    }
}

CMarkupReader::Step CMarkupReader::StartElement()
{
    const char* name = at_ + 1;
    const char* p = SkipName(name);
    name_ = std::string_view(name, static_cast<std::size_t>(p - name));
    attributes_.clear();
    if (*p == '>') {
        at_ = p + 1;
    } else if (Is(*p, kBlank)) {
        at_ = p + 1;
        if (!ReadAttributes()) return Step::kError;
    } else if (p[0] == '/' && p[1] == '>') {
        at_ = p + 2;
        emptyElementEnds_ = true;
    } else {
        return Fail("bad start tag");
    }
    sawElement_ = true;
    depth_ = static_cast<int>(open_.size()) + 1;
    if (!emptyElementEnds_) open_.push_back(name_);
    return Step::kElement;
}

bool CMarkupReader::ReadAttributes()
{
    for (const char* p = at_;;) {
        p = SkipBlanks(p);
        if (*p == '>' || (p[0] == '/' && p[1] == '>')) {
            emptyElementEnds_ = *p == '/';
            at_ = p + (emptyElementEnds_ ? 2 : 1);
            return true;
        }
        if (!Is(*p, kNameStart)) {
            Fail("bad start tag");
            return false;
        }
        const char* name = p;
        p = SkipName(p);
        const std::string_view attributeName(name, static_cast<std::size_t>(p - name));
        if (*p != '=') p = SkipBlanks(p);
        if (*p != '=') {
            Fail("attribute without a value");
            return false;
        }
        p = SkipBlanks(p + 1);
        const char quote = *p;
        if (quote != '"' && quote != '\'') {
            Fail("attribute value not quoted");
            return false;
        }
        const char* value = ++p;
        // Most values are taken as they stand; the rest are decoded.
        bool verbatim = true;
        for (;; ++p) {
            p = FindValueStop(p);
            if (*p == quote) break;
            if (*p == '\0') {
                Fail("attribute value not closed");
                return false;
            }
            if (*p == '&' || *p == '\t' || *p == '\n' || *p == '\r') verbatim = false;
        }
        // Made in place: copying a finished value costs more here.
        attributes_.emplace_back(attributeName, verbatim ? std::string_view(value, static_cast<std::size_t>(p - value))
                                                         : DecodedValue(value, p));
        ++p;
        // Attributes are separated by blanks.
        if (Is(*p, kNameStart)) {
            Fail("attributes not separated");
            return false;
        }
    }
}

// The value between begin and its closing quote at end as the parser reads
// it: tab, LF and CR each become a space (CR LF one space), references are
// replaced, and a NUL made by a reference ends the value.
std::string_view CMarkupReader::DecodedValue(const char* begin, const char* end)
{
    std::string& out = decoded_.emplace_back();
    out.reserve(static_cast<std::size_t>(end - begin));
    for (const char* p = begin; p < end;) {
        const char c = *p;
        if (c == '&') {
            if (const char* after = DecodeReference(p, out)) {
                p = after;
                continue;
            }
            out += c;
            ++p;
        } else if (c == '\r') {
            out += ' ';
            p += p[1] == '\n' ? 2 : 1;
        } else {
            out += c == '\t' || c == '\n' ? ' ' : c;
            ++p;
        }
    }
    return std::string_view(out).substr(0, out.find('\0'));
}

CMarkupReader::Step CMarkupReader::EndElement()
{
    if (open_.empty()) return Fail("end tag without a start tag");
    const char* name = at_ + 2;
    const char* p = SkipName(name);
    if (std::string_view(name, static_cast<std::size_t>(p - name)) != open_.back())
        return Fail("end tag does not match its start tag");
    p = SkipBlanks(p);
    if (*p != '>') return Fail("bad end tag");
    at_ = p + 1;
    attributes_.clear();
    name_ = open_.back();
    depth_ = static_cast<int>(open_.size());
    open_.pop_back();
    return Step::kEndElement;
}

// Processing instructions, comments, character data sections and the
// document type declaration: read past, nothing kept.
bool CMarkupReader::SkipMarkup()
{
    const char* p = at_ + 2;
    if (at_[1] == '?') {
        if (!Is(*p, kNameStart)) {
            Fail("bad processing instruction");
            return false;
        }
        p = PastMark(SkipName(p), "?>");
    } else if (p[0] == '-') {
        p = p[1] == '-' ? PastMark(p + 2, "-->") : nullptr;
    } else if (p[0] == '[') {
        p = std::strncmp(p + 1, "CDATA[", 6) == 0 ? PastMark(p + 7, "]]>") : nullptr;
    } else if (std::strncmp(p, "DOCTYPE", 7) == 0 && open_.empty()) {
        p = PastDoctype(at_);
    } else {
        p = nullptr;
    }
    if (!p) {
        Fail("bad markup declaration, comment or processing instruction");
        return false;
    }
    at_ = p;
    return true;
}

}  // namespace DuiLib
