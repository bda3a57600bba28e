// The skin attributes a control understands: one setter per attribute
// name, looked up in a table. Setters of measures in pixels refuse values
// beyond the skin's limits (skin_limits.h) and leave the control as it was.
#include "control_state.h"
#include "skin_limits.h"
#include "skin_values.h"
#include "ui_lock.h"

#include <string_view>
#include <unordered_map>

namespace DuiLib {
namespace {

using State = CControlUI::State;
// False when the value is refused.
using Setter = bool (*)(State&, const std::wstring&);

// Any value other than center or right, the empty one included, gives left alignment.
TextAlign ParseAlign(const std::wstring& value)
{
    if (value == L"center") return kAlignCenter;
    if (value == L"right") return kAlignRight;
    return kAlignLeft;
}

// The right and bottom of the parsed rectangle are a width and a height, not edges: {10,20,100,30}
// gives offset (10,20), 100 wide, 30 tall. A zero size stretches to the parent's edge.
bool SetPosAttribute(State& s, const std::wstring& value)
{
    const RECT r = skin::ParseRect(value);
    // A refused rectangle changes none of the four fields.
    if (!skin::PixelsWithin(r)) return false;
    s.fixedXY.cx = r.left;
    s.fixedXY.cy = r.top;
    s.fixedWidth = static_cast<int>(r.right);
    s.fixedHeight = static_cast<int>(r.bottom);
    return true;
}

// Members of the state that take a text, a colour, an integer, a measure
// in pixels or a flag as they stand in the skin.
template <std::wstring State::*Field>
bool Text(State& s, const std::wstring& value)
{
    // Texts, colours, integers, flags and alignments are never refused; only pixel measures are
    // checked.
    s.*Field = value;
    return true;
}

template <CStdString State::*Field>
bool StdText(State& s, const std::wstring& value)
{
    s.*Field = value;
    return true;
}

template <DWORD State::*Field>
bool Color(State& s, const std::wstring& value)
{
    s.*Field = skin::ParseColor(value);
    return true;
}

template <int State::*Field, int Fallback = 0>
bool Int(State& s, const std::wstring& value)
{
    // Fallback is the default handed to ParseInt: -1 for the font attributes, 0 elsewhere.
    s.*Field = skin::ParseInt(value, Fallback);
    return true;
}

template <int State::*Field, int Fallback = 0>
bool Pixels(State& s, const std::wstring& value)
{
    // The value is parsed as a long and checked before it is narrowed to int, so the cast only
    // sees values within the limits.
    const long v = skin::ParseLong(value, Fallback);
    if (!skin::PixelsWithin(v)) return false;
    s.*Field = static_cast<int>(v);
    return true;
}

template <RECT State::*Field>
bool PixelRect(State& s, const std::wstring& value)
{
    const RECT r = skin::ParseRect(value);
    // The whole rectangle is checked; one member beyond the limits leaves the field unchanged.
    if (!skin::PixelsWithin(r)) return false;
    s.*Field = r;
    return true;
}

template <SIZE State::*Field>
bool PixelSize(State& s, const std::wstring& value)
{
    const SIZE size = skin::ParseSize(value);
    if (!skin::PixelsWithin(size)) return false;
    s.*Field = size;
    return true;
}

template <bool State::*Field>
bool Flag(State& s, const std::wstring& value)
{
    s.*Field = skin::ParseBool(value);
    return true;
}

template <TextAlign State::*Field>
bool Align(State& s, const std::wstring& value)
{
    s.*Field = ParseAlign(value);
    return true;
}

const std::unordered_map<std::wstring_view, Setter>& Setters()
{
    // Built once, on first use; the keys view string literals, which last for the whole program.
    static const std::unordered_map<std::wstring_view, Setter> table = {
        {L"name", &StdText<&State::name>},
        {L"pos", &SetPosAttribute},
        {L"text", &StdText<&State::text>},
        {L"tooltip", &StdText<&State::tooltip>},
        {L"font", &Int<&State::font, -1>},
        {L"textcolor", &Color<&State::textColor>},
        {L"disabledtextcolor", &Color<&State::disabledTextColor>},
        {L"align", &Align<&State::align>},
        {L"textpadding", &PixelRect<&State::textPadding>},
        {L"bkcolor", &Color<&State::bkColor>},
        {L"bordercolor", &Color<&State::borderColor>},
        {L"bordersize", &Pixels<&State::borderSize>},
        {L"borderround", &PixelSize<&State::borderRound>},
        {L"bkimage", &Text<&State::bkImage>},
        {L"normalimage", &Text<&State::normalImage>},
        {L"hotimage", &Text<&State::hotImage>},
        {L"pushedimage", &Text<&State::pushedImage>},
        {L"disabledimage", &Text<&State::disabledImage>},
        {L"selectedimage", &Text<&State::selectedImage>},
        {L"selectedhotimage", &Text<&State::selectedHotImage>},
        {L"hotbkcolor", &Color<&State::hotBkColor>},
        {L"pushedbkcolor", &Color<&State::pushedBkColor>},
        {L"disabledbkcolor", &Color<&State::disabledBkColor>},
        {L"selectedbkcolor", &Color<&State::selectedBkColor>},
        {L"enabled", &Flag<&State::enabled>},
        {L"visible", &Flag<&State::visible>},
        {L"min", &Int<&State::minValue>},
        {L"max", &Int<&State::maxValue>},
        {L"value", &Int<&State::value>},
        {L"foreimage", &Text<&State::foreImage>},
        {L"forecolor", &Color<&State::foreColor>},
        {L"itemheight", &Pixels<&State::itemHeight, 24>},
        {L"itembkcolor", &Color<&State::itemBkColor>},
        {L"itemhotbkcolor", &Color<&State::itemHotBkColor>},
        {L"itemselectedbkcolor", &Color<&State::itemSelectedBkColor>},
        {L"itemtextcolor", &Color<&State::itemTextColor>},
        {L"scrollbarcolor", &Color<&State::scrollBarColor>},
        {L"itemfont", &Int<&State::itemFont, -1>},
        {L"itemalign", &Align<&State::itemAlign>},
    };
    return table;
}

}  // namespace

bool CControlUI::SetAttribute(const CStdString& name, const CStdString& value)
{
    const auto& table = Setters();
    // The lookup is an exact, case-sensitive match of the attribute name.
    const auto it = table.find(std::wstring_view(name));
    // Unknown names succeed unchanged, so they never make the builder refuse a skin.
    if (it == table.end()) return true;  // attributes of other controls or of a later format
    // The table never changes after it is built, so only the setter's write needs the lock.
    UiGuard lock(UiMutex());
    // A false from the setter makes the dialog builder refuse the whole skin.
    return it->second(*m_state, value);
}

}  // namespace DuiLib
