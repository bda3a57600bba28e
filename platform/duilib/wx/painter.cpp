#include "painter.h"

#include "platform/duilib/resource_reader.h"
#include "platform/duilib/skin_limits.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace DuiLib::wxui {
namespace {

wxColour Colour(DWORD argb)
{
    return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

wxRect ToRect(const RECT& rc)
{
    return wxRect(rc.left, rc.top, std::max(0L, rc.right - rc.left), std::max(0L, rc.bottom - rc.top));
}

const wxFont& FontFor(const PaintList& list, int id, FontCache& fonts)
{
    const FontSpec* spec = nullptr;
    for (const FontSpec& f : list.fonts)
        if (f.id == id) spec = &f;
    if (!spec && !list.fonts.empty()) spec = &list.fonts.front();
    return fonts.Get(spec ? *spec : FontSpec{});
}

void DrawImage(wxDC& dc, ImageCache& images, const std::wstring& name, const wxRect& rc)
{
    if (name.empty() || rc.IsEmpty()) return;
    const wxBitmap bmp = images.Get(name, rc.width, rc.height);
    if (bmp.IsOk()) dc.DrawBitmap(bmp, rc.GetPosition(), true);
}

void FillRect(wxDC& dc, DWORD color, const wxRect& rc, SIZE round)
{
    if (!color) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Colour(color)));
    if (round.cx > 0)
        dc.DrawRoundedRectangle(rc, round.cx / 2.0);
    else
        dc.DrawRectangle(rc);
}

void DrawItem(wxDC& dc, const PaintList& list, const PaintItem& item, ImageCache& images, FontCache& fonts)
{
    wxDCClipper clip(dc, ToRect(item.clip));
    const wxRect rc = ToRect(item.rc);
    FillRect(dc, item.bkColor, rc, item.borderRound);
    DrawImage(dc, images, item.bkImage, rc);
    DrawImage(dc, images, item.stateImage, rc);
    if (item.progress && item.progressMax > item.progressMin) {
        const int value = std::clamp(item.progressValue, item.progressMin, item.progressMax);
        const int filled = static_cast<int>(static_cast<long long>(rc.width) * (value - item.progressMin) /
                                            (item.progressMax - item.progressMin));
        if (filled > 0) {
            // The fore image keeps its full size; only its filled part shows.
            wxDCClipper part(dc, wxRect(rc.x, rc.y, filled, rc.height).Intersect(ToRect(item.clip)));
            FillRect(dc, item.foreColor, rc, SIZE{});
            DrawImage(dc, images, item.foreImage, rc);
        }
    }
    if (item.borderSize > 0 && item.borderColor) {
        dc.SetPen(wxPen(Colour(item.borderColor), item.borderSize));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        if (item.borderRound.cx > 0)
            dc.DrawRoundedRectangle(rc, item.borderRound.cx / 2.0);
        else
            dc.DrawRectangle(rc);
    }
    if (!item.text.empty()) {
        const wxRect textRect(rc.x + item.textPadding.left, rc.y + item.textPadding.top,
                              rc.width - item.textPadding.left - item.textPadding.right,
                              rc.height - item.textPadding.top - item.textPadding.bottom);
        dc.SetFont(FontFor(list, item.fontId, fonts));
        dc.SetTextForeground(Colour(item.textColor ? item.textColor : 0xFF000000));
        const int align = item.align == kAlignCenter  ? wxALIGN_CENTER_HORIZONTAL
                          : item.align == kAlignRight ? wxALIGN_RIGHT
                                                      : wxALIGN_LEFT;
        dc.DrawLabel(wxString(item.text), textRect, align | wxALIGN_CENTER_VERTICAL);
    }
}

// The width and height a PNG file states in its header (the IHDR chunk
// right after the signature); false for anything else.
bool PngSize(const std::string& bytes, std::uint32_t& width, std::uint32_t& height)
{
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return false;
    const auto be32 = [&bytes](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// Decoding is where a small file becomes a large picture: only PNG images
// whose stated size lies within the skin's limits are decoded.
wxImage ReadImage(const std::wstring& name)
{
    wxImage image;
    std::string bytes;
    if (!ReadResource(name, bytes) || bytes.empty()) return image;
    std::uint32_t width = 0, height = 0;
    if (!PngSize(bytes, width, height)) {
        wxLogError(wxS("skin image %s: not a PNG image; not drawn"), wxString(name));
        return image;
    }
    if (width > skin::kMaxPixels || height > skin::kMaxPixels) {
        wxLogError(wxS("skin image %s: %u x %u pixels, more than %ld either way; not drawn"), wxString(name), width,
                   height, skin::kMaxPixels);
        return image;
    }
    wxMemoryInputStream in(bytes.data(), bytes.size());
    image.LoadFile(in, wxBITMAP_TYPE_PNG);
    return image;
}

}  // namespace

wxBitmap ImageCache::Get(const std::wstring& name, int width, int height)
{
    const auto key = std::make_tuple(name, width, height);
    auto it = m_scaled.find(key);
    if (it != m_scaled.end()) return it->second;
    wxBitmap bmp;
    std::size_t bytes = 0;
    if (width > 0 && height > 0) {
        wxImage image = ReadImage(name);
        if (image.IsOk()) {
            if (image.GetWidth() != width || image.GetHeight() != height)
                image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
            bmp = wxBitmap(image);
            bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        }
    }
    if (m_held + bytes > m_budget) {
        // Images that cannot be drawn stay known (they take no memory), so
        // that their error record is not written again at every paint.
        std::erase_if(m_scaled, [](const auto& entry) { return entry.second.IsOk(); });
        m_held = 0;
    }
    // A bitmap beyond the whole budget is drawn without being kept.
    if (bytes > m_budget) return bmp;
    m_held += bytes;
    return m_scaled.emplace(key, bmp).first->second;
}

void PaintWindow(wxPaintDC& target, const wxSize& client, const PaintList& list, ImageCache& images,
                 FontCache& fonts)
{
    // On GTK 3 the paint DC is a cairo graphics context already: it draws
    // alpha, and bitmaps straight from their own surfaces (a wxGCDC over it
    // would copy every bitmap at every paint).
    wxPaintDC& dc = target;
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const wxRect all(wxPoint(0, 0), client);
    FillRect(dc, list.bkColor, all, SIZE{});
    DrawImage(dc, images, list.bkImage, all);
    for (const PaintItem& item : list.items) DrawItem(dc, list, item, images, fonts);
}

}  // namespace DuiLib::wxui
