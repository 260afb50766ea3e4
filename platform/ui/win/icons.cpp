// Icons: the program's embedded icon images (one GResource folder per icon,
// one PNG per size), setting them on a window, and drawing one.
#include "win/window_object.h"

#include <afxwnd.h>
#include <ui_resources.h>

#include <algorithm>
#include <map>
#include <string>

namespace ui {

struct icon {
    std::vector<GdkPixbuf*> images; // ascending size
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
    // The smallest image at least as large, scaled down; else the largest.
    GdkPixbuf* best = i->images.back();
    for (GdkPixbuf* p : i->images)
        if (gdk_pixbuf_get_width(p) >= size) {
            best = p;
            break;
        }
    return gdk_pixbuf_scale_simple(best, size, size, GDK_INTERP_BILINEAR);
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
    // Icons of the program's resources are shared and live as long as it.
    static std::map<UINT, ui::icon*> loaded;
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
    GdkPixbuf* scaled = ui::icon_image(hIcon, GetSystemMetrics(SM_CXICON));
    cairo_save(dc->cr);
    gdk_cairo_set_source_pixbuf(dc->cr, scaled, X, Y);
    cairo_paint(dc->cr);
    cairo_restore(dc->cr);
    g_object_unref(scaled);
    return TRUE;
}
