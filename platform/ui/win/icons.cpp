// Icons: the program's embedded icon images (one GResource folder per icon,
// one PNG per size and optionally an SVG), setting them on a window, and
// drawing one at the size and scale it is shown at.
#include "win/window_object.h"

#include <afxwnd.h>
#include <ui_resources.h>

#include <algorithm>
#include <map>
#include <string>

namespace ui {

struct icon {
    std::vector<GdkPixbuf*> images; // ascending size
    std::string vector_image; // resource path of an SVG, if there is one
};

namespace {

std::map<UINT, std::string>& icon_folders()
{
    static std::map<UINT, std::string> folders;
    return folders;
}

} // namespace

void register_icon_resource(UINT id, const char* resource_folder) { icon_folders()[id] = resource_folder; }

GdkPixbuf* icon_image(HICON handle, int size)
{
    auto* i = reinterpret_cast<icon*>(handle);
    if (!i || i->images.empty())
        return nullptr;
    // The image drawn for that size; else the vector image drawn at it;
    // else the smallest larger image scaled down, or the largest scaled up.
    GdkPixbuf* best = i->images.back();
    for (GdkPixbuf* p : i->images)
        if (gdk_pixbuf_get_width(p) >= size) {
            best = p;
            break;
        }
    if (gdk_pixbuf_get_width(best) == size)
        return GDK_PIXBUF(g_object_ref(best));
    if (!i->vector_image.empty())
        if (GdkPixbuf* drawn = gdk_pixbuf_new_from_resource_at_scale(i->vector_image.c_str(), size, size, TRUE, nullptr))
            return drawn;
    return gdk_pixbuf_scale_simple(best, size, size, GDK_INTERP_BILINEAR);
}

int device_scale(cairo_t* cr)
{
    double x = 1, y = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &x, &y);
    return std::max(1, static_cast<int>(x + 0.5));
}

void set_window_icons(window* w)
{
    GList* list = nullptr;
    for (HICON h : {w->big_icon, w->small_icon})
        if (auto* i = reinterpret_cast<icon*>(h))
            for (GdkPixbuf* p : i->images)
                if (!g_list_find(list, p))
                    list = g_list_append(list, p);
    if (w->toplevel)
        gtk_window_set_icon_list(GTK_WINDOW(w->toplevel), list);
    g_list_free(list);
    update_menu_button_icon(w);
}

} // namespace ui

HICON WINAPI LoadIconW(HINSTANCE, LPCWSTR lpIconName)
{
    if (!IS_INTRESOURCE(lpIconName))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpIconName));
    // Icons of the program's resources are shared and live as long as it:
    // the table is never destroyed, so that a window ending during the exit
    // still finds its icons, and they stay reachable to the end.
    static auto& loaded = *new std::map<UINT, ui::icon*>;
    if (auto it = loaded.find(id); it != loaded.end())
        return reinterpret_cast<HICON>(it->second);
    auto folder = ui::icon_folders().find(id);
    if (folder == ui::icon_folders().end())
        return nullptr;
    std::string dir = folder->second;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    char** names = g_resources_enumerate_children(dir.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!names)
        return nullptr;
    auto* icon = new ui::icon;
    for (char** n = names; *n; ++n) {
        if (g_str_has_suffix(*n, ".svg"))
            icon->vector_image = dir + *n;
        if (!g_str_has_suffix(*n, ".png"))
            continue;
        GdkPixbuf* p = gdk_pixbuf_new_from_resource((dir + *n).c_str(), nullptr);
        if (p)
            icon->images.push_back(p);
    }
    g_strfreev(names);
    if (icon->images.empty()) {
        delete icon;
        return nullptr;
    }
    std::sort(icon->images.begin(), icon->images.end(), [](GdkPixbuf* a, GdkPixbuf* b) {
        return gdk_pixbuf_get_width(a) < gdk_pixbuf_get_width(b);
    });
    loaded[id] = icon;
    return reinterpret_cast<HICON>(icon);
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    auto* dc = reinterpret_cast<ui::device_context*>(hDC);
    auto* icon = reinterpret_cast<ui::icon*>(hIcon);
    if (!dc || !icon || icon->images.empty())
        return FALSE;
    if (!dc->cr)
        return TRUE;
    // Drawn from an image of the size in device pixels: sharp at any scale.
    const int size = GetSystemMetrics(SM_CXICON);
    const int scale = ui::device_scale(dc->cr);
    GdkPixbuf* image = ui::icon_image(hIcon, size * scale);
    cairo_save(dc->cr);
    cairo_translate(dc->cr, X, Y);
    cairo_scale(dc->cr, 1.0 / scale, 1.0 / scale);
    gdk_cairo_set_source_pixbuf(dc->cr, image, 0, 0);
    cairo_paint(dc->cr);
    cairo_restore(dc->cr);
    g_object_unref(image);
    return TRUE;
}
