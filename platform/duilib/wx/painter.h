// Drawing of a paint list onto a window's device context, and the images of
// the skin archive it uses.
#pragma once

#include "platform/duilib/paint_list.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/image.h>

#include <map>
#include <string>
#include <tuple>

namespace DuiLib::wxui {

class ImageCache {
public:
    // The image scaled to width x height; invalid when it cannot be read.
    wxBitmap Get(const std::wstring& name, int width, int height);

private:
    const wxImage& Original(const std::wstring& name);
    std::map<std::wstring, wxImage> m_originals;
    std::map<std::tuple<std::wstring, int, int>, wxBitmap> m_scaled;
};

void PaintWindow(wxPaintDC& dc, const wxSize& client, const PaintList& list, ImageCache& images);

}  // namespace DuiLib::wxui
