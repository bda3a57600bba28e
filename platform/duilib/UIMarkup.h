// XML markup reader over a real XML parser: plain files from a directory or
// text already in memory (the skin builder reads skins from the archive).
#pragma once

#include "wintypes.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace DuiLib {

class CStdString;
class CMarkup;

// One attribute wanted from CMarkupNode::GetAttributeValues.
struct MarkupAttributeRequest {
    LPCTSTR name = nullptr;
    std::wstring* value = nullptr;  // receives the value when found
    bool found = false;
};

// One attribute wanted from CMarkupNode::GetAttributeTexts.
struct MarkupAttributeText {
    const char* name = nullptr;  // UTF-8
    std::string_view value;      // the value as the document holds it (UTF-8)
    bool found = false;
};

class CMarkupNode {
public:
    CMarkupNode() = default;
    bool IsValid() const;
    CMarkupNode GetParent() const;
    CMarkupNode GetSibling() const;  // next element sibling
    CMarkupNode GetChild() const;    // first element child
    CMarkupNode GetChild(LPCTSTR name) const;
    // The same for elements named utf8Name (exact, case-sensitive), found
    // by the parser without converting names: for long runs of elements.
    CMarkupNode FirstChildNamed(const char* utf8Name) const;
    CMarkupNode NextSiblingNamed(const char* utf8Name) const;
    bool HasChildren() const;
    LPCTSTR GetName() const;
    // Whether the element is named name (exact, case-sensitive), without
    // keeping a wide copy of the name.
    bool NameIs(LPCTSTR name) const;
    LPCTSTR GetValue() const;  // text content
    bool HasAttributes() const;
    bool HasAttribute(LPCTSTR name) const;
    int GetAttributeCount() const;
    LPCTSTR GetAttributeName(int index) const;
    LPCTSTR GetAttributeValue(int index) const;
    // Value of the last attribute of that name (later duplicates win), or null.
    LPCTSTR GetAttributeValue(LPCTSTR name) const;
    // Several values in one pass over the attributes, each found as by
    // GetAttributeValue(name) and converted into the request's string, which
    // the document does not keep (its buffer is reused: no copies pile up
    // while the document lives). A request not found keeps its string.
    void GetAttributeValues(std::span<MarkupAttributeRequest> requests) const;
    // The same without converting: each value stays the document's UTF-8
    // text, valid while the document stays loaded. For readers that copy
    // many values and widen few. Each name is asked for once.
    void GetAttributeTexts(std::span<MarkupAttributeText> requests) const;

private:
    friend class CMarkup;
    CMarkupNode(const CMarkup* owner, const void* node) : m_owner(owner), m_node(node) {}
    const CMarkup* m_owner = nullptr;
    const void* m_node = nullptr;
};

class CMarkup {
public:
    CMarkup();
    ~CMarkup();
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // Parses directory + name (encoding 0 = UTF-8). False when the file is
    // missing, unreadable or not well-formed.
    bool LoadFromFile(LPCTSTR name, int encoding = 0, LPCTSTR directory = nullptr);
    bool LoadFromMem(const char* data, std::size_t size);
    bool IsValid() const;
    void Release();
    CMarkupNode GetRoot() const;
    // Why the last load failed, for diagnostics.
    const char* GetLastErrorMessage() const;

    struct Impl;

private:
    friend class CMarkupNode;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace DuiLib
