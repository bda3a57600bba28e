/*
 * Writes the title as the UTF-8 WM_NAME property of the X window behind a wx top-level window,
 * skipping empty titles and windows that are not realised or not on X11.
 */
#include "window_title.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace DuiLib::wxui {

void PublishTitle(wxTopLevelWindow* window, const wxString& title)
{
#ifdef GDK_WINDOWING_X11
    if (!window || title.empty()) return;
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    GdkWindow* gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow)) return;
    const wxScopedCharBuffer utf8 = title.utf8_str();
    // Format 8 with replace mode overwrites any earlier value byte for byte.
    gdk_property_change(gdkWindow, gdk_atom_intern_static_string("WM_NAME"),
                        gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(utf8.data()), static_cast<gint>(utf8.length()));
#endif
}

}  // namespace DuiLib::wxui
