#include "manifest.h"

#include "sha256.h"

#include <pugixml.hpp>

#include <cerrno>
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
    if (size.find_first_not_of("0123456789") != std::string::npos || size.size() > 19) {
        error = "bad size " + size;
        return false;
    }
    file.size = std::strtoull(size.c_str(), nullptr, 10);
    if (!IsSha256Hex(file.sha256)) {
        error = "bad sha256 " + file.sha256;
        return false;
    }
    if (PackageFileName(file.url).empty()) {
        error = "bad package address " + file.url;
        return false;
    }
    return true;
}

}  // namespace

std::string PackageFileName(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') + 1);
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
    if (!ReadText(root, "version", manifest.version, error) || !ReadText(root, "lversion", manifest.lversion, error))
        return false;
    std::set<std::string> names;
    for (pugi::xml_node n : root.children()) {
        if (n.type() != pugi::node_element) continue;
        PackageFile* file = nullptr;
        if (std::strcmp(n.name(), "package") == 0) {
            GamePackage p;
            if (!ReadText(n, "from", p.from, error) || !ReadText(n, "to", p.to, error) || !ReadFile(n, p.file, error))
                return false;
            manifest.packages.push_back(p);
            file = &manifest.packages.back().file;
        } else if (std::strcmp(n.name(), "launcher") == 0) {
            if (manifest.launcher) {
                error = "more than one <launcher>";
                return false;
            }
            LauncherPackage l;
            if (!ReadText(n, "lversion", l.lversion, error) || !ReadFile(n, l.file, error)) return false;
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
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace liveupdate
