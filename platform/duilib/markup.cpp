/*
 * Implements CMarkup and CMarkupNode over pugixml. CMarkup owns the parsed document in Impl, and a
 * CMarkupNode pairs its owning CMarkup with a raw pugixml node pointer, so a node is usable only
 * while that CMarkup lives and until its next load or Release. Navigation steps over everything
 * that is not an element. Names and values are converted from UTF-8 to wide text once and cached
 * by (node or attribute pointer, kind), so returned strings stay valid until the cache is cleared.
 * Lookup by attribute name takes the last duplicate.
 */
#include "UIMarkup.h"
#include "UIlib.h"

#include "platform/os/text_conv.h"

#include <pugixml.hpp>

#include <map>
#include <string>
#include <type_traits>

namespace DuiLib {

// doc holds the tree, valid requires a root element, and error is empty after a successful load.
struct CMarkup::Impl {
    pugi::xml_document doc;
    bool valid = false;
    std::string error;
    // Wide copies of names and values, made on first request and kept as
    // long as the document, so that the returned pointers stay valid.
    std::map<std::pair<const void*, int>, std::wstring> wide;

    // try_emplace converts only on the first request for a key, and null text becomes an empty
    // string. The kind is part of the key because one node pointer serves both its name and its
    // value.
    LPCTSTR Wide(const void* key, int kind, const char* text)
    {
        auto [it, added] = wide.try_emplace({key, kind});
        if (added) it->second = os::FromUtf8(text ? text : "");
        return it->second.c_str();
    }
};

namespace {

enum Kind { kName, kValue, kAttrName, kAttrValue };

// Rebuilds a pugixml handle from the stored internal pointer. A null pointer gives an empty
// handle.
pugi::xml_node NodeOf(const void* node)
{
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(node)));
}

// Skips text, comments and other non-element siblings; an empty handle ends the scan.
pugi::xml_node NextElement(pugi::xml_node n)
{
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
}

// Whether the UTF-8 name utf8 is name. Names that code asks for are ASCII
// and match byte for byte; any other name is converted to compare.
bool NameMatchesFully(const char* utf8, const wchar_t* name)
{
    const char* u = utf8;
    // Compares byte by byte while the wide characters are ASCII, and the terminators are compared
    // too. For example, "pos" against L"posx" fails at the fourth step, where '\0' differs from
    // 'x'. The first non-ASCII character switches to comparing the whole name converted to UTF-8.
    for (const wchar_t* w = name;; ++w, ++u) {
        const auto c = static_cast<std::make_unsigned_t<wchar_t>>(*w);
        if (c >= 0x80) return os::ToUtf8(name) == utf8;
        if (static_cast<unsigned char>(*u) != c) return false;
        if (c == 0) return true;
    }
}

bool NameMatches(const char* utf8, const wchar_t* name)
{
    // Most names compared differ in their first character.
    const auto first = static_cast<std::make_unsigned_t<wchar_t>>(*name);
    // A quick reject is safe only for an ASCII first character; a non-ASCII one needs the full
    // conversion.
    if (first < 0x80 && static_cast<unsigned char>(*utf8) != first) return false;
    return NameMatchesFully(utf8, name);
}

// The last attribute of that name: later duplicates win.
pugi::xml_attribute LastAttribute(const void* node, const wchar_t* name)
{
    // Scans every attribute: <a x="1" x="2"> yields "2".
    pugi::xml_attribute last;
    for (pugi::xml_attribute a = NodeOf(node).first_attribute(); a; a = a.next_attribute())
        if (NameMatches(a.name(), name)) last = a;
    return last;
}

}  // namespace

bool CMarkupNode::IsValid() const
{
    return m_owner && m_node;
}

// The root's parent is the document node, not an element, so the root reports no parent.
CMarkupNode CMarkupNode::GetParent() const
{
    if (!IsValid()) return {};
    pugi::xml_node p = NodeOf(m_node).parent();
    if (!p || p.type() != pugi::node_element) return {};
    return CMarkupNode(m_owner, p.internal_object());
}

CMarkupNode CMarkupNode::GetSibling() const
{
    if (!IsValid()) return {};
    pugi::xml_node n = NextElement(NodeOf(m_node).next_sibling());
    return n ? CMarkupNode(m_owner, n.internal_object()) : CMarkupNode();
}

CMarkupNode CMarkupNode::GetChild() const
{
    if (!IsValid()) return {};
    pugi::xml_node n = NextElement(NodeOf(m_node).first_child());
    return n ? CMarkupNode(m_owner, n.internal_object()) : CMarkupNode();
}

// The wide name is converted to UTF-8 and matched by pugixml exactly, first match only. This
// differs from attribute lookup, which takes the last match.
CMarkupNode CMarkupNode::GetChild(LPCTSTR name) const
{
    if (!IsValid() || !name) return {};
    pugi::xml_node n = NodeOf(m_node).child(os::ToUtf8(name).c_str());
    return n ? CMarkupNode(m_owner, n.internal_object()) : CMarkupNode();
}

bool CMarkupNode::HasChildren() const
{
    return GetChild().IsValid();
}

LPCTSTR CMarkupNode::GetName() const
{
    if (!IsValid()) return nullptr;
    return m_owner->m_impl->Wide(m_node, kName, NodeOf(m_node).name());
}

// The text that pugixml's text() reports for the node, empty when there is none.
LPCTSTR CMarkupNode::GetValue() const
{
    if (!IsValid()) return nullptr;
    return m_owner->m_impl->Wide(m_node, kValue, NodeOf(m_node).text().get());
}

bool CMarkupNode::HasAttributes() const
{
    return IsValid() && NodeOf(m_node).first_attribute();
}

bool CMarkupNode::HasAttribute(LPCTSTR name) const
{
    return GetAttributeValue(name) != nullptr;
}

// Counts duplicates too, so index access sees every copy while lookup by name returns only the
// last.
int CMarkupNode::GetAttributeCount() const
{
    if (!IsValid()) return 0;
    int n = 0;
    for (pugi::xml_attribute a = NodeOf(m_node).first_attribute(); a; a = a.next_attribute()) ++n;
    return n;
}

namespace {

// A negative or too large index gives an empty attribute, which the callers turn into null.
pugi::xml_attribute AttributeAt(const void* node, int index)
{
    if (index < 0) return {};
    pugi::xml_attribute a = NodeOf(node).first_attribute();
    for (int i = 0; a && i < index; ++i) a = a.next_attribute();
    return a;
}

}  // namespace

LPCTSTR CMarkupNode::GetAttributeName(int index) const
{
    if (!IsValid()) return nullptr;
    pugi::xml_attribute a = AttributeAt(m_node, index);
    return a ? m_owner->m_impl->Wide(a.internal_object(), kAttrName, a.name()) : nullptr;
}

LPCTSTR CMarkupNode::GetAttributeValue(int index) const
{
    if (!IsValid()) return nullptr;
    pugi::xml_attribute a = AttributeAt(m_node, index);
    return a ? m_owner->m_impl->Wide(a.internal_object(), kAttrValue, a.value()) : nullptr;
}

LPCTSTR CMarkupNode::GetAttributeValue(LPCTSTR name) const
{
    if (!IsValid() || !name) return nullptr;
    const pugi::xml_attribute last = LastAttribute(m_node, name);
    return last ? m_owner->m_impl->Wide(last.internal_object(), kAttrValue, last.value()) : nullptr;
}

CMarkup::CMarkup() : m_impl(std::make_unique<Impl>()) {}
CMarkup::~CMarkup() = default;

// Release runs first, so earlier nodes and strings are invalid even when this load fails. The
// directory is prefixed without a separator, so L"skin/" plus L"main.xml" is needed. Encoding 0
// forces UTF-8, and any other value lets pugixml detect it.
bool CMarkup::LoadFromFile(LPCTSTR name, int encoding, LPCTSTR directory)
{
    Release();
    if (!name) {
        m_impl->error = "no file name";
        return false;
    }
    const std::wstring path = std::wstring(directory ? directory : L"") + name;
    const pugi::xml_parse_result r = m_impl->doc.load_file(
        os::NativePath(path).c_str(), pugi::parse_default, encoding == 0 ? pugi::encoding_utf8 : pugi::encoding_auto);
    m_impl->valid = static_cast<bool>(r) && m_impl->doc.document_element();
    m_impl->error = r ? (m_impl->valid ? "" : "no root element") : r.description();
    return m_impl->valid;
}

// pugixml's load_buffer copies the input, so data need not outlive the call. A parse with no root
// element still fails.
bool CMarkup::LoadFromMem(const char* data, std::size_t size)
{
    Release();
    if (!data) {
        m_impl->error = "no data";
        return false;
    }
    const pugi::xml_parse_result r = m_impl->doc.load_buffer(data, size);
    m_impl->valid = static_cast<bool>(r) && m_impl->doc.document_element();
    m_impl->error = r ? (m_impl->valid ? "" : "no root element") : r.description();
    return m_impl->valid;
}

bool CMarkup::IsValid() const
{
    return m_impl->valid;
}

// Clearing the cache together with the document makes every pointer handed out earlier dangle.
void CMarkup::Release()
{
    m_impl->doc.reset();
    m_impl->wide.clear();
    m_impl->valid = false;
    m_impl->error.clear();
}

CMarkupNode CMarkup::GetRoot() const
{
    if (!m_impl->valid) return {};
    return CMarkupNode(this, m_impl->doc.document_element().internal_object());
}

// Valid until the next load or Release changes the message.
const char* CMarkup::GetLastErrorMessage() const
{
    return m_impl->error.c_str();
}

}  // namespace DuiLib
