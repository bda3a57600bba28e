// Drawing of a paint list onto a window's device context, and the images of
// the skin archive it uses.
#pragma once

#include "font_cache.h"

#include "platform/duilib/paint_list.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>

#include <map>
#include <string>
#include <tuple>

namespace DuiLib::wxui {

// Holds only the bitmaps painting uses: the decoded image is dropped once
// its bitmap is made, and read again for a size not seen before (a skin
// draws each image at one or two sizes).
class ImageCache {
public:
    // The image scaled to width x height; invalid when it cannot be read.
    wxBitmap Get(const std::wstring& name, int width, int height);

private:
    std::map<std::tuple<std::wstring, int, int>, wxBitmap> m_scaled;
};

void PaintWindow(wxPaintDC& dc, const wxSize& client, const PaintList& list, ImageCache& images, FontCache& fonts);

}  // namespace DuiLib::wxui
