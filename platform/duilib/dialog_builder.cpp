/*
 * Builds a control tree from a skin file: reads the resource, parses it as markup, checks that the
 * root is Window, reads the window attributes and fonts into a copy, then builds the controls into
 * a new root container. Any failure, an attribute or count beyond the skin limits included, logs
 * one error naming the file and returns null with the manager unchanged. Only a fully built skin
 * has its window attributes stored and its root added to parent. One SkinBuild carries the file
 * name and the count of controls across the whole recursion.
 */
#include "UIlib.h"
#include "paint_manager_impl.h"
#include "resource_reader.h"
#include "skin_limits.h"
#include "skin_values.h"
#include "ui_lock.h"

#include <wx/log.h>
#include <wx/string.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace DuiLib {
namespace {

CControlUI* MakeControl(const std::wstring& element)
{
    // Element names map to constructors; any other name gives null, and Children then skips the
    // element together with what it holds.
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

// Builds the controls of one skin file, within the skin's limits: a skin
// beyond them is refused whole, with an error record naming what was refused.
class SkinBuild {
public:
    explicit SkinBuild(const CStdString& file) : file_(file) {}

    // Builds the controls under node into parent (the elements of nesting
    // depth `depth`); unknown elements are skipped with what they hold.
    bool Children(const CMarkupNode& node, CControlUI* parent, int depth)
    {
        for (CMarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
            // The unique_ptr owns the new control until a parent accepts it, so any early return
            // deletes it with the children it already has.
            std::unique_ptr<CControlUI> control(MakeControl(child.GetName()));
            if (!control) continue;
            // Depth is 1 for the window's direct children; it is checked after MakeControl, so
            // skipped elements never reach the limit.
            if (depth > skin::kMaxNesting)
                return Refuse(wxString::Format(wxS("controls nested deeper than %d"), skin::kMaxNesting));
            // The count spans the whole skin and rises before the check, so the control after
            // kMaxControls is the one refused.
            if (++controls_ > skin::kMaxControls)
                return Refuse(wxString::Format(wxS("more than %d controls"), skin::kMaxControls));
            for (int i = 0, n = child.GetAttributeCount(); i < n; ++i) {
                // Attributes apply in document order; the first refused one refuses the whole
                // skin.
                if (!control->SetAttribute(child.GetAttributeName(i), child.GetAttributeValue(i)))
                    return RefuseAttribute(child.GetName(), child.GetAttributeName(i), child.GetAttributeValue(i));
            }
            // A container is filled before it is added; a refusal anywhere below returns false all
            // the way up.
            if (dynamic_cast<CContainerUI*>(control.get()) && !Children(child, control.get(), depth + 1)) return false;
            // Ownership passes only when Add accepts; otherwise the unique_ptr deletes the control
            // at the end of the iteration.
            if (parent->Add(control.get())) control.release();
        }
        return true;
    }

    // The window's own attributes and fonts into m.
    bool Window(const CMarkupNode& window, WindowAttributes& m)
    {
        using namespace skin;
        for (int i = 0, n = window.GetAttributeCount(); i < n; ++i) {
            const std::wstring name = window.GetAttributeName(i);
            const std::wstring value = window.GetAttributeValue(i);
            // Only measures in pixels are checked; colours and images are taken as they stand.
            bool within = true;
            if (name == L"size") {
                m.initSize = ParseSize(value);
                // The value is written before the check, but m is a copy, so a refusal leaves the
                // manager unchanged.
                within = PixelsWithin(m.initSize);
            } else if (name == L"caption") {
                m.caption = ParseRect(value);
                within = PixelsWithin(m.caption);
            } else if (name == L"roundcorner") {
                m.roundCorner = ParseSize(value);
                within = PixelsWithin(m.roundCorner);
            } else if (name == L"mininfo") {
                m.minInfo = ParseSize(value);
                within = PixelsWithin(m.minInfo);
            } else if (name == L"bkcolor") {
                m.bkColor = ParseColor(value);
            } else if (name == L"bkimage") {
                m.bkImage = value;
            }
            if (!within) return RefuseAttribute(window.GetName(), name.c_str(), value.c_str());
        }
        // The skin's Font children replace every font.
        m.fonts.clear();
        for (CMarkupNode child = window.GetChild(); child.IsValid(); child = child.GetSibling()) {
            // The control elements among the children are skipped here.
            if (std::wstring(child.GetName()) != L"Font") continue;
            FontSpec font;
            if (LPCTSTR v = child.GetAttributeValue(L"id")) font.id = ParseInt(v);
            if (LPCTSTR v = child.GetAttributeValue(L"name")) font.face = v;
            if (LPCTSTR v = child.GetAttributeValue(L"size")) {
                // 12 is the default handed to ParseLong; accepted sizes run from 1 to
                // kMaxFontSize.
                const long size = ParseLong(v, 12);
                if (size < 1 || size > kMaxFontSize) return RefuseAttribute(child.GetName(), L"size", v);
                font.size = static_cast<int>(size);
            }
            if (LPCTSTR v = child.GetAttributeValue(L"bold")) font.bold = ParseBool(v);
            // The default font is kept first: controls without a font use it.
            const LPCTSTR isDefault = child.GetAttributeValue(L"default");
            // Each default font goes to the front: fonts A, B and C with B and C default end as C,
            // B, A.
            if (isDefault && ParseBool(isDefault))
                m.fonts.insert(m.fonts.begin(), font);
            else
                m.fonts.push_back(font);
        }
        return true;
    }

    bool Refuse(const wxString& what) const
    {
        // Always false, so callers can return its result directly.
        wxLogError(wxS("skin %s: %s; not built"), wxString(file_.c_str()), what);
        return false;
    }

private:
    bool RefuseAttribute(LPCTSTR element, LPCTSTR name, LPCTSTR value) const
    {
        return Refuse(wxString::Format(wxS("%s=\"%s\" of <%s> is beyond the skin's limits"), wxString(name),
                                       wxString(value), wxString(element)));
    }

    // A reference to the caller's string, which must outlive this SkinBuild; in Create it is the
    // skinFile parameter.
    const CStdString& file_;
    int controls_ = 0;
};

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
    SkinBuild build(skinFile);
    std::string bytes;
    // An unreadable file is refused before any markup is parsed.
    if (!ReadResource(skinFile, bytes)) {
        build.Refuse(wxS("cannot be read"));
        return nullptr;
    }
    if (!m_markup->LoadFromMem(bytes.data(), bytes.size())) {
        build.Refuse(wxString::Format(wxS("not well-formed (%s)"), m_markup->GetLastErrorMessage()));
        return nullptr;
    }
    const CMarkupNode window = m_markup->GetRoot();
    if (std::wstring(window.GetName()) != L"Window") {
        build.Refuse(wxS("its root element is not <Window>"));
        return nullptr;
    }
    // The window's attributes are read aside: a refused skin changes nothing.
    // A skin changes only the attributes it names, and all fonts.
    WindowAttributes attributes;
    if (manager) {
        // The copy is taken under the lock; without a manager the attributes start from their
        // defaults and are discarded at the end.
        UiGuard lock(UiMutex());
        attributes = *manager->GetImpl();
        attributes.fonts.clear();
    }
    if (!build.Window(window, attributes)) return nullptr;
    // The window's controls sit in one container covering the client area.
    auto root = std::make_unique<CContainerUI>();
    // The window's direct children build at depth 1.
    if (!build.Children(window, root.get(), 1)) return nullptr;
    if (manager) {
        UiGuard lock(UiMutex());
        // Only the WindowAttributes part of the manager's impl is overwritten; its other members
        // stay as they are.
        static_cast<WindowAttributes&>(*manager->GetImpl()) = std::move(attributes);
    }
    // If parent refuses the root, the unique_ptr deletes the built tree.
    if (parent && !parent->Add(root.get())) return nullptr;
    // The caller owns the returned root unless parent has taken it.
    return root.release();
}

}  // namespace DuiLib
