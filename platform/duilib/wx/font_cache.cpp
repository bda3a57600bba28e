/*
 * Keeps one wxFont per face, pixel size and bold flag, made on first request and returned by
 * reference from the map afterwards.
 */
#include "font_cache.h"

namespace DuiLib::wxui {
namespace {

constexpr const char* kDefaultFace = "WenQuanYi Zen Hei";

}  // namespace

const wxFont& FontCache::Get(const FontSpec& spec)
{
    const auto key = std::make_tuple(spec.face, spec.size, spec.bold);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) return it->second;
    wxFontInfo info(wxSize(0, spec.size));
    // An empty face uses the default face, though the key still holds the empty face.
    info.FaceName(spec.face.empty() ? wxString(kDefaultFace) : wxString(spec.face));
    if (spec.bold) info.Bold();
    return m_fonts.emplace(key, wxFont(info)).first->second;
}

}  // namespace DuiLib::wxui
