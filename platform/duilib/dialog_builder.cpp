#include "UIlib.h"
#include "paint_manager_impl.h"
#include "resource_reader.h"
#include "skin_values.h"
#include "ui_lock.h"

#include <functional>
#include <map>

namespace DuiLib {
namespace {

CControlUI* MakeControl(const std::wstring& element)
{
    static const std::map<std::wstring, std::function<CControlUI*()>> factories = {
        {L"Control", [] { return new CControlUI; }},
        {L"Container", [] { return new CContainerUI; }},
        {L"Label", [] { return new CLabelUI; }},
        {L"Text", [] { return new CTextUI; }},
        {L"Button", [] { return new CButtonUI; }},
        {L"Option", [] { return new COptionUI; }},
        {L"Progress", [] { return new CProgressUI; }},
        {L"List", [] { return new CListUI; }},
        {L"ListLabelElement", [] { return new CListLabelElementUI; }},
        {L"Combo", [] { return new CComboUI; }},
        {L"ActiveX", [] { return new CActiveXUI; }},
    };
    auto it = factories.find(element);
    return it == factories.end() ? nullptr : it->second();
}

// Builds the controls under node into parent; unknown elements are skipped.
void BuildChildren(const CMarkupNode& node, CControlUI* parent)
{
    for (CMarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
        CControlUI* control = MakeControl(child.GetName());
        if (!control) continue;
        for (int i = 0, n = child.GetAttributeCount(); i < n; ++i)
            control->SetAttribute(child.GetAttributeName(i), child.GetAttributeValue(i));
        if (dynamic_cast<CContainerUI*>(control)) BuildChildren(child, control);
        if (!parent->Add(control)) delete control;
    }
}

void ApplyWindowAttributes(const CMarkupNode& window, CPaintManagerUI::Impl& m)
{
    using namespace skin;
    for (int i = 0, n = window.GetAttributeCount(); i < n; ++i) {
        const std::wstring name = window.GetAttributeName(i);
        const std::wstring value = window.GetAttributeValue(i);
        if (name == L"size")
            m.initSize = ParseSize(value);
        else if (name == L"caption")
            m.caption = ParseRect(value);
        else if (name == L"roundcorner")
            m.roundCorner = ParseSize(value);
        else if (name == L"mininfo")
            m.minInfo = ParseSize(value);
        else if (name == L"bkcolor")
            m.bkColor = ParseColor(value);
        else if (name == L"bkimage")
            m.bkImage = value;
    }
    m.fonts.clear();
    for (CMarkupNode child = window.GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (std::wstring(child.GetName()) != L"Font") continue;
        FontSpec font;
        if (LPCTSTR v = child.GetAttributeValue(L"id")) font.id = ParseInt(v);
        if (LPCTSTR v = child.GetAttributeValue(L"name")) font.face = v;
        if (LPCTSTR v = child.GetAttributeValue(L"size")) font.size = ParseInt(v, 12);
        if (LPCTSTR v = child.GetAttributeValue(L"bold")) font.bold = ParseBool(v);
        // The default font is kept first: controls without a font use it.
        const LPCTSTR isDefault = child.GetAttributeValue(L"default");
        if (isDefault && ParseBool(isDefault))
            m.fonts.insert(m.fonts.begin(), font);
        else
            m.fonts.push_back(font);
    }
}

}  // namespace

CDialogBuilder::CDialogBuilder() : m_markup(std::make_unique<CMarkup>()) {}
CDialogBuilder::~CDialogBuilder() = default;

CMarkup* CDialogBuilder::GetMarkup()
{
    return m_markup.get();
}

CControlUI* CDialogBuilder::Create(const CStdString& skinFile, LPCTSTR, void*, CPaintManagerUI* manager,
                                   CControlUI* parent)
{
    std::string bytes;
    if (!ReadResource(skinFile, bytes)) return nullptr;
    if (!m_markup->LoadFromMem(bytes.data(), bytes.size())) return nullptr;
    const CMarkupNode window = m_markup->GetRoot();
    if (std::wstring(window.GetName()) != L"Window") return nullptr;
    if (manager) {
        UiGuard lock(UiMutex());
        ApplyWindowAttributes(window, *manager->GetImpl());
    }
    // The window's controls sit in one container covering the client area.
    auto* root = new CContainerUI;
    BuildChildren(window, root);
    if (parent && !parent->Add(root)) {
        delete root;
        return nullptr;
    }
    return root;
}

}  // namespace DuiLib
