// Drawing of a paint list onto a window's device context, and the images of
// the skin archive it uses.
#pragma once

#include "font_cache.h"

#include "platform/duilib/paint_list.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>

#include <cstddef>
#include <map>
#include <string>
#include <tuple>

namespace DuiLib::wxui {

// Holds only the bitmaps painting uses: the decoded image is dropped once
// its bitmap is made, and read again for a size not seen before (a skin
// draws each image at one or two sizes). The bitmaps held never take more
// than the budget (a skin could ask for an image at thousands of sizes):
// a bitmap that would pass it drops those held first.
class ImageCache {
public:
    static constexpr std::size_t kDefaultBudgetBytes = std::size_t{256} << 20;

    explicit ImageCache(std::size_t budgetBytes = kDefaultBudgetBytes) : m_budget(budgetBytes) {}
    // The image scaled to width x height; invalid when it cannot be read or
    // is no PNG image within the skin's limits (an error record says why).
    wxBitmap Get(const std::wstring& name, int width, int height);
    // The bytes of the bitmaps held.
    std::size_t HeldBytes() const { return m_held; }

private:
    std::map<std::tuple<std::wstring, int, int>, wxBitmap> m_scaled;
    std::size_t m_budget;
    std::size_t m_held = 0;
};

void PaintWindow(wxPaintDC& dc, const wxSize& client, const PaintList& list, ImageCache& images, FontCache& fonts);

}  // namespace DuiLib::wxui
