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

}  // namespace

bool HasScheme(const std::string& url) { return SchemeLength(url) > 0; }

std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    if (SchemeLength(reference) > 0) return reference;
    size_t scheme = SchemeLength(base);
    std::string path = base.substr(0, base.find_first_of("?#"));
    if (reference.compare(0, 2, "//") == 0) return base.substr(0, scheme) + reference;
    size_t authorityEnd = scheme;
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
