// Compares the forward markup reader with the parser under CMarkup (its
// default options, text read as UTF-8, as CMarkup::LoadFromFile reads a
// file) on arbitrary text: both take it as well-formed or neither does, and
// both read the same elements in the same order and nesting, with the same
// attribute names and values, byte for byte.
#include "platform/duilib/UIMarkup.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An element's start (with its attributes) or its end.
struct Event {
    bool start;
    int depth;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool operator==(const Event&) const = default;
};

bool ReadForward(const std::string& text, std::vector<Event>& events)
{
    using Step = DuiLib::CMarkupReader::Step;
    DuiLib::CMarkupReader reader(text);
    for (;;) {
        const Step step = reader.Next();
        if (step == Step::kEnd) return true;
        if (step == Step::kError) return false;
        Event e{step == Step::kElement, reader.Depth(), std::string(reader.Name()), {}};
        if (e.start)
            for (const auto& a : reader.Attributes()) e.attributes.emplace_back(a.name, a.value);
        events.push_back(std::move(e));
    }
}

void Walk(pugi::xml_node node, int depth, std::vector<Event>& events)
{
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        Event e{true, depth, n.name(), {}};
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            e.attributes.emplace_back(a.name(), a.value());
        events.push_back(e);
        Walk(n, depth + 1, events);
        events.push_back({false, depth, n.name(), {}});
    }
}

bool ReadTree(const std::string& text, std::vector<Event>& events)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8) ||
        !doc.document_element())
        return false;
    Walk(doc, 1, events);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Event> forward, tree;
    const bool forwardOk = ReadForward(text, forward);
    if (forwardOk != ReadTree(text, tree)) std::abort();
    if (forwardOk && forward != tree) std::abort();
    return 0;
}
