// XML markup reader over a real XML parser: plain files from a directory or
// text already in memory (the skin builder reads skins from the archive).
// CMarkupReader reads the same text forward without building a tree.
#pragma once

#include "wintypes.h"

#include "platform/os/whole_file.h"

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace DuiLib {

class CStdString;
class CMarkup;

class CMarkupNode {
public:
    CMarkupNode() = default;
    bool IsValid() const;
    CMarkupNode GetParent() const;
    CMarkupNode GetSibling() const;  // next element sibling
    CMarkupNode GetChild() const;    // first element child
    CMarkupNode GetChild(LPCTSTR name) const;
    bool HasChildren() const;
    LPCTSTR GetName() const;
    LPCTSTR GetValue() const;  // text content
    bool HasAttributes() const;
    bool HasAttribute(LPCTSTR name) const;
    int GetAttributeCount() const;
    LPCTSTR GetAttributeName(int index) const;
    LPCTSTR GetAttributeValue(int index) const;
    // Value of the last attribute of that name (later duplicates win), or null.
    LPCTSTR GetAttributeValue(LPCTSTR name) const;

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

// One attribute of the element a CMarkupReader has just read.
struct MarkupAttribute {
    MarkupAttribute(std::string_view attributeName, std::string_view attributeValue)
        : name(attributeName), value(attributeValue)
    {
    }
    std::string_view name;   // as the document spells it (UTF-8)
    std::string_view value;  // entities replaced, blanks as CMarkup reads them
};

// Reads XML text element by element, in document order, without building a
// tree: for long documents that are read once into a model of their own.
// It accepts exactly the text CMarkup accepts (with its UTF-8 reading) and
// reads the same names and values, so a document is well-formed for both or
// for neither; only the end of the text tells, so a reader that meets an
// error drops what it built.
class CMarkupReader {
public:
    // text is read in place; it must outlive the reader and stay unchanged.
    explicit CMarkupReader(const std::string& text) : CMarkupReader(text.c_str()) {}
    explicit CMarkupReader(const os::FileBytes& text) : CMarkupReader(text.data()) {}
    CMarkupReader(const CMarkupReader&) = delete;
    CMarkupReader& operator=(const CMarkupReader&) = delete;

    enum class Step {
        kElement,     // an element starts: Name, Depth, Attributes
        kEndElement,  // the element at Depth ends (an empty one right after its start)
        kEnd,         // the text ended well-formed (and stays there)
        kError,       // not well-formed (and stays there)
    };
    Step Next();

    // The element of the last step; Depth is 1 for a top-level element.
    std::string_view Name() const { return name_; }
    int Depth() const { return depth_; }
    // The attributes of the element just started, in document order (later
    // duplicates included); none after an end. Names and values stay valid
    // while the reader lives.
    std::span<const MarkupAttribute> Attributes() const { return attributes_; }
    // Why the text is not well-formed, after kError.
    const char* GetLastErrorMessage() const { return error_; }

private:
    // text ends at its first NUL.
    explicit CMarkupReader(const char* text);
    Step Fail(const char* why);
    Step StartElement();
    Step EndElement();
    bool ReadAttributes();
    bool SkipMarkup();
    std::string_view DecodedValue(const char* begin, const char* end);

    const char* at_;  // the text is followed by a NUL, as a std::string's is
    std::vector<std::string_view> open_;  // names of the elements not yet ended
    std::vector<MarkupAttribute> attributes_;
    std::deque<std::string> decoded_;  // values that differ from their text
    std::string_view name_;
    int depth_ = 0;
    bool emptyElementEnds_ = false;
    bool sawElement_ = false;
    bool failed_ = false;
    const char* error_ = "";
};

}  // namespace DuiLib
