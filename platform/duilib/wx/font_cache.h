// The fonts a skin's texts are drawn with, made once per face, size and
// weight: making a font of a pixel size measures text at several point
// sizes, far too slow to repeat for every text of every paint.
#pragma once

#include "platform/duilib/paint_list.h"

#include <wx/font.h>

#include <map>
#include <string>
#include <tuple>

namespace DuiLib::wxui {

class FontCache {
public:
    const wxFont& Get(const FontSpec& spec);

private:
    std::map<std::tuple<std::wstring, int, bool>, wxFont> m_fonts;
};

}  // namespace DuiLib::wxui
