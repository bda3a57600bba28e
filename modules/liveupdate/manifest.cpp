/*
 * Reads and writes the update repository's XML manifest. ParseManifest refuses a DOCTYPE, extra
 * roots and unknown elements, reads each attribute through ReadText, each package's address, size
 * and hash through ReadFile and the optional serial and expiry through ReadFreshness, and hands
 * out the manifest only when every part is valid. FormatManifest writes the same elements back,
 * with times in the shape ParseUtcTime reads. PackageFileName serves both the check of package
 * addresses here and the naming of download files.
 */
#include "manifest.h"

#include "sha256.h"
#include "url_resolve.h"

#include <pugixml.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <utility>

namespace liveupdate {
namespace {

bool ReadText(const pugi::xml_node& node, const char* name, std::string& out, std::string& error)
{
    pugi::xml_attribute a = node.attribute(name);
    // An absent attribute and an empty one are both refused, and so is a value over 256 bytes.
    if (!a || a.value()[0] == '\0') {
        error = std::string("<") + node.name() + "> lacks " + name;
        return false;
    }
    out = a.value();
    if (out.size() > 256) {
        error = std::string("<") + node.name() + "> has an over-long " + name;
        return false;
    }
    return true;
}

bool ReadFile(const pugi::xml_node& node, PackageFile& file, std::string& error)
{
    std::string size;
    if (!ReadText(node, "url", file.url, error) || !ReadText(node, "size", size, error) ||
        !ReadText(node, "sha256", file.sha256, error))
        return false;
    // Nineteen digits keep strtoull in range: the largest such value, 9999999999999999999, is
    // below 2^64. An empty size never gets here, because ReadText refuses it.
    if (size.find_first_not_of("0123456789") != std::string::npos || size.size() > 19) {
        error = "bad size " + size;
        return false;
    }
    file.size = std::strtoull(size.c_str(), nullptr, 10);
    if (!IsSha256Hex(file.sha256)) {
        error = "bad sha256 " + file.sha256;
        return false;
    }
    // The address must end in a plain file name, since that name becomes the download file.
    if (PackageFileName(file.url).empty()) {
        error = "bad package address " + file.url;
        return false;
    }
    std::string why;
    if (!StaysInRepository(file.url, why)) {
        error = "package address " + file.url + " leaves the repository: " + why;
        return false;
    }
    return true;
}

// Empty text is not digits, so an empty serial attribute is refused rather than read as zero.
bool IsDigits(const std::string& text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos; }

// serial and expires are optional; when present they must parse.
bool ReadFreshness(const pugi::xml_node& root, Manifest& manifest, std::string& error)
{
    // A present but malformed attribute fails the whole manifest; an absent one leaves the
    // optional empty.
    if (pugi::xml_attribute a = root.attribute("serial")) {
        const std::string text = a.value();
        if (!IsDigits(text) || text.size() > 19) {
            error = "bad serial " + text;
            return false;
        }
        manifest.serial = std::strtoull(text.c_str(), nullptr, 10);
    }
    if (pugi::xml_attribute a = root.attribute("expires")) {
        std::int64_t when = 0;
        if (!ParseUtcTime(a.value(), when)) {
            error = std::string("bad expiry time ") + a.value() + " (expected like 2027-01-13T00:00:00Z)";
            return false;
        }
        manifest.expires = when;
    }
    return true;
}

}  // namespace

// The civil calendar of the standard library: the same on every system
// (no gmtime_r or timegm on Windows).
std::string FormatUtcTime(std::int64_t secondsSinceEpoch)
{
    using namespace std::chrono;
    const sys_seconds t{seconds(secondsSinceEpoch)};
    // floor rounds toward the earlier day, so a negative time falls on the previous day with a
    // non-negative time of day.
    const sys_days day = floor<days>(t);
    const year_month_day ymd(day);
    const hh_mm_ss clock(t - day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

bool ParseUtcTime(const std::string& text, std::int64_t& secondsSinceEpoch)
{
    // Exactly YYYY-MM-DDTHH:MM:SSZ.
    static const char kShape[] = "dddd-dd-ddTdd:dd:ddZ";
    // kShape holds 20 characters plus its terminating null, hence the minus one; each position
    // must then be a digit where kShape has d and the same character elsewhere.
    if (text.size() != sizeof kShape - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    using namespace std::chrono;
    // atoi sees only digit runs already checked, so no sign or stray character reaches it.
    const int y = std::atoi(text.substr(0, 4).c_str());
    const unsigned mon = static_cast<unsigned>(std::atoi(text.substr(5, 2).c_str()));
    const unsigned d = static_cast<unsigned>(std::atoi(text.substr(8, 2).c_str()));
    const int h = std::atoi(text.substr(11, 2).c_str());
    const int min = std::atoi(text.substr(14, 2).c_str());
    const int sec = std::atoi(text.substr(17, 2).c_str());
    // 31 February is no date.
    const year_month_day ymd{year(y), month(mon), day(d)};
    // ok also refuses month 00 and day 00; the limits refuse hour 24 and second 60.
    if (!ymd.ok() || h > 23 || min > 59 || sec > 59) return false;
    const sys_seconds t = sys_days(ymd) + hours(h) + minutes(min) + seconds(sec);
    secondsSinceEpoch = t.time_since_epoch().count();
    return true;
}

bool IsVersionText(const std::string& text)
{
    // The first character must be a digit, so "*", an empty text and a leading separator fail
    // here.
    if (text.empty() || text.size() > 32 || text[0] < '0' || text[0] > '9') return false;
    // afterSeparator refuses two separators in a row and a trailing one: "1.-2" and "3." fail,
    // "2-b" passes.
    bool afterSeparator = false;
    for (char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alnum) {
            afterSeparator = false;
        } else if ((c == '.' || c == '-') && !afterSeparator) {
            afterSeparator = true;
        } else {
            return false;
        }
    }
    return !afterSeparator;
}

std::string PackageFileName(const std::string& url)
{
    // Query and fragment are cut first, then everything up to the last slash; with no slash, rfind
    // gives npos, and npos + 1 is 0, so the whole path is the name. "a/b.zip?x=1" gives "b.zip".
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') + 1);
    // The leading-dot rule keeps ".", ".." and hidden names out of the download directory.
    if (name.empty() || name.size() > 128 || name[0] == '.') return {};
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_';
        if (!ok) return {};
    }
    return name;
}

bool ParseManifest(const std::string& bytes, Manifest& result, std::string& error)
{
    // result is cleared first and filled only at the end, so every failing return leaves it empty.
    result = Manifest{};
    Manifest manifest;
    if (bytes.size() > kMaxManifestBytes) {
        error = "manifest larger than " + std::to_string(kMaxManifestBytes) + " bytes";
        return false;
    }
    pugi::xml_document doc;
    // parse_doctype keeps the DOCTYPE node so that it can be refused; pugixml
    // never expands entities declared there.
    pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed) {
        error = std::string("not well-formed XML: ") + parsed.description();
        return false;
    }
    pugi::xml_node root;
    // Top-level nodes other than elements and a DOCTYPE are passed over; exactly one element must
    // be there.
    for (pugi::xml_node n : doc.children()) {
        if (n.type() == pugi::node_doctype) {
            error = "a DOCTYPE is not allowed";
            return false;
        }
        if (n.type() == pugi::node_element) {
            if (root) {
                error = "more than one root element";
                return false;
            }
            root = n;
        }
    }
    if (!root || std::strcmp(root.name(), "update") != 0) {
        error = "root element is not <update>";
        return false;
    }
    if (!ReadText(root, "version", manifest.version, error) || !ReadText(root, "lversion", manifest.lversion, error) ||
        !ReadFreshness(root, manifest, error))
        return false;
    // names collects the download name of every game package and of the launcher package alike.
    std::set<std::string> names;
    for (pugi::xml_node n : root.children()) {
        if (n.type() != pugi::node_element) continue;
        PackageFile* file = nullptr;
        if (std::strcmp(n.name(), "package") == 0) {
            GamePackage p;
            if (!ReadText(n, "from", p.from, error) || !ReadText(n, "to", p.to, error) || !ReadFile(n, p.file, error))
                return false;
            manifest.packages.push_back(p);
            // The pointer is taken right after push_back and used within this turn, before the
            // vector can grow again.
            file = &manifest.packages.back().file;
        } else if (std::strcmp(n.name(), "launcher") == 0) {
            if (manifest.launcher) {
                error = "more than one <launcher>";
                return false;
            }
            LauncherPackage l;
            if (!ReadText(n, "lversion", l.lversion, error) || !ReadFile(n, l.file, error)) return false;
            // The launcher package must bring exactly the manifest's LVersion, compared as text.
            if (l.lversion != manifest.lversion) {
                error = "<launcher> brings LVersion " + l.lversion + " but the manifest says " + manifest.lversion;
                return false;
            }
            manifest.launcher = l;
            file = &manifest.launcher->file;
        } else {
            error = std::string("unknown element <") + n.name() + ">";
            return false;
        }
        // Two packages under one download name would resume into each other.
        if (!names.insert(PackageFileName(file->url)).second) {
            error = "two packages named " + PackageFileName(file->url);
            return false;
        }
    }
    result = std::move(manifest);
    return true;
}

std::string FormatManifest(const Manifest& manifest)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("update");
    root.append_attribute("version") = manifest.version.c_str();
    root.append_attribute("lversion") = manifest.lversion.c_str();
    // serial and expires are written only when set, as ReadFreshness reads them only when present.
    if (manifest.serial) root.append_attribute("serial") = std::to_string(*manifest.serial).c_str();
    if (manifest.expires) root.append_attribute("expires") = FormatUtcTime(*manifest.expires).c_str();
    auto fileAttributes = [](pugi::xml_node n, const PackageFile& f) {
        n.append_attribute("url") = f.url.c_str();
        n.append_attribute("size") = std::to_string(f.size).c_str();
        n.append_attribute("sha256") = f.sha256.c_str();
    };
    for (const GamePackage& p : manifest.packages) {
        pugi::xml_node n = root.append_child("package");
        n.append_attribute("from") = p.from.c_str();
        n.append_attribute("to") = p.to.c_str();
        fileAttributes(n, p.file);
    }
    if (manifest.launcher) {
        pugi::xml_node n = root.append_child("launcher");
        n.append_attribute("lversion") = manifest.launcher->lversion.c_str();
        fileAttributes(n, manifest.launcher->file);
    }
    std::ostringstream out;
    // Saved as UTF-8 with two-space indentation, after the declaration appended above.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace liveupdate
