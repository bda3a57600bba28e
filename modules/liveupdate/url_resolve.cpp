/*
 * Checks and resolves the package addresses a manifest gives. SchemeLength finds a leading
 * "scheme:" (a letter, then letters, digits, '+', '-' or '.'), and both HasScheme and ResolveUrl
 * build on it. StaysInRepository judges the path of a relative address as a server would see it
 * after percent-decoding. ResolveUrl joins a base and a reference in the order absolute, "//host",
 * "/path", then relative.
 */
#include "url_resolve.h"

namespace liveupdate {
namespace {

// Length of "scheme:" at the start of text, or 0.
size_t SchemeLength(const std::string& text)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return 0;
    for (size_t i = 0; i < colon; ++i) {
        char c = text[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' ||
                                                                                 c == '-' || c == '.'));
        if (!ok) return 0;
    }
    return colon + 1;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding as a server would apply it before mapping to a file.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // Two hex digits make one byte: "%2e" gives 2*16+14 = 46, which is '.'; a '%' without
            // two hex digits after it is copied as it stands.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

bool StaysInRepository(const std::string& url, std::string& why)
{
    if (HasScheme(url)) return true;
    // Query and fragment are cut off before decoding, so a "%3F" in the path stays part of the
    // path.
    const std::string path = PercentDecoded(url.substr(0, url.find_first_of("?#")));
    if (path.empty() || path[0] == '/') {
        why = "address starts at the server's root";
        return false;
    }
    if (path.find('\\') != std::string::npos) {
        why = "address holds a backslash";
        return false;
    }
    size_t start = 0;
    // "<=" lets the segment after the last '/' be checked too; "a/%2E%2E/b" decodes to "a/../b"
    // and fails on its middle segment.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") {
            why = "address holds a \"" + segment + "\" segment";
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool HasScheme(const std::string& url) { return SchemeLength(url) > 0; }

std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    if (SchemeLength(reference) > 0) return reference;
    size_t scheme = SchemeLength(base);
    std::string path = base.substr(0, base.find_first_of("?#"));
    // A "//host/..." reference keeps only the base's "scheme:", for example "https:" + "//cdn/x".
    if (reference.compare(0, 2, "//") == 0) return base.substr(0, scheme) + reference;
    size_t authorityEnd = scheme;
    // authorityEnd marks the first '/' after "//host", or the end of the path when the host has no
    // path; for a base without "//" it stays right after the scheme.
    if (path.compare(scheme, 2, "//") == 0) {
        authorityEnd = path.find('/', scheme + 2);
        if (authorityEnd == std::string::npos) authorityEnd = path.size();
    }
    if (!reference.empty() && reference[0] == '/') return path.substr(0, authorityEnd) + reference;
    size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos || lastSlash < authorityEnd) return path.substr(0, authorityEnd) + "/" + reference;
    return path.substr(0, lastSlash + 1) + reference;
}

}  // namespace liveupdate
