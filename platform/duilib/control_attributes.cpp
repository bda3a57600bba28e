// The skin attributes a control understands: one setter per attribute
// name, looked up in a table.
#include "control_state.h"
#include "skin_values.h"
#include "ui_lock.h"

#include <string_view>
#include <unordered_map>

namespace DuiLib {
namespace {

using State = CControlUI::State;
using Setter = void (*)(State&, const std::wstring&);

TextAlign ParseAlign(const std::wstring& value)
{
    if (value == L"center") return kAlignCenter;
    if (value == L"right") return kAlignRight;
    return kAlignLeft;
}

void SetPosAttribute(State& s, const std::wstring& value)
{
    const RECT r = skin::ParseRect(value);
    s.fixedXY.cx = r.left;
    s.fixedXY.cy = r.top;
    s.fixedWidth = r.right;
    s.fixedHeight = r.bottom;
}

// Members of the state that take a text, a colour, an integer or a flag as
// they stand in the skin.
template <std::wstring State::*Field>
void Text(State& s, const std::wstring& value)
{
    s.*Field = value;
}

template <CStdString State::*Field>
void StdText(State& s, const std::wstring& value)
{
    s.*Field = value;
}

template <DWORD State::*Field>
void Color(State& s, const std::wstring& value)
{
    s.*Field = skin::ParseColor(value);
}

template <int State::*Field, int Fallback = 0>
void Int(State& s, const std::wstring& value)
{
    s.*Field = skin::ParseInt(value, Fallback);
}

template <bool State::*Field>
void Flag(State& s, const std::wstring& value)
{
    s.*Field = skin::ParseBool(value);
}

template <TextAlign State::*Field>
void Align(State& s, const std::wstring& value)
{
    s.*Field = ParseAlign(value);
}

const std::unordered_map<std::wstring_view, Setter>& Setters()
{
    static const std::unordered_map<std::wstring_view, Setter> table = {
        {L"name", &StdText<&State::name>},
        {L"pos", &SetPosAttribute},
        {L"text", &StdText<&State::text>},
        {L"tooltip", &StdText<&State::tooltip>},
        {L"font", &Int<&State::font, -1>},
        {L"textcolor", &Color<&State::textColor>},
        {L"disabledtextcolor", &Color<&State::disabledTextColor>},
        {L"align", &Align<&State::align>},
        {L"textpadding", [](State& s, const std::wstring& v) { s.textPadding = skin::ParseRect(v); }},
        {L"bkcolor", &Color<&State::bkColor>},
        {L"bordercolor", &Color<&State::borderColor>},
        {L"bordersize", &Int<&State::borderSize>},
        {L"borderround", [](State& s, const std::wstring& v) { s.borderRound = skin::ParseSize(v); }},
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
        {L"itemheight", &Int<&State::itemHeight, 24>},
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

void CControlUI::SetAttribute(const CStdString& name, const CStdString& value)
{
    const auto& table = Setters();
    const auto it = table.find(std::wstring_view(name));
    if (it == table.end()) return;  // attributes of other controls or of a later format
    UiGuard lock(UiMutex());
    it->second(*m_state, value);
}

}  // namespace DuiLib
