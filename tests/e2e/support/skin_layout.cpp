/*
 * Reads a skin XML file with pugixml and flattens its control tree into positions relative to the
 * window. LoadFrom takes the Window element's size. Collect then walks every nested element and
 * adds each container's offset to the child's pos. Control looks up a name in the result.
 */
#include "skin_layout.h"

#include <pugixml.hpp>

#include <cstdio>
#include <stdexcept>

namespace e2e {

namespace {

void Collect(const pugi::xml_node& parent, int offsetX, int offsetY, std::map<std::string, SkinRect>& out)
{
    for (const pugi::xml_node& node : parent.children()) {
        // Font elements are skipped together with their children, and so are non-element nodes
        // such as text and comments.
        if (node.type() != pugi::node_element || std::string_view(node.name()) == "Font") continue;
        SkinRect rect;
        // A missing pos reads as 0,0,0,0; fields that fail to parse keep their zero defaults.
        std::sscanf(node.attribute("pos").as_string("0,0,0,0"), "%d,%d,%d,%d", &rect.x, &rect.y, &rect.width,
                    &rect.height);
        rect.x += offsetX;
        rect.y += offsetY;
        // emplace keeps the first control of a given name, so a later duplicate never replaces it.
        if (const char* name = node.attribute("name").as_string(nullptr)) out.emplace(name, rect);
        // For example, a child at pos 5,6 inside a container placed at 10,20 is stored at 15,26.
        Collect(node, rect.x, rect.y, out);
    }
}

}  // namespace

SkinLayout SkinLayout::Load(const std::string& file)
{
    return LoadFrom(std::filesystem::path(LAUNCHER_SOURCE_DIR) / "skin" / file);
}

SkinLayout SkinLayout::LoadFrom(const std::filesystem::path& path)
{
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) throw std::runtime_error("cannot parse skin " + path.string());
    const pugi::xml_node window = doc.child("Window");
    SkinLayout layout;
    if (std::sscanf(window.attribute("size").as_string(""), "%d,%d", &layout.width_, &layout.height_) != 2)
        throw std::runtime_error("skin without a window size: " + path.string());
    Collect(window, 0, 0, layout.controls_);
    return layout;
}

std::optional<SkinRect> SkinLayout::Control(const std::string& name) const
{
    const auto it = controls_.find(name);
    if (it == controls_.end()) return std::nullopt;
    return it->second;
}

}  // namespace e2e
