// Menus: the window menu of a dialog, opened from the title bar's menu
// button or from the keyboard: F10, Shift+F10 and the Menu key as GTK
// applications open their main menus, and Alt+Space as on Windows where the
// window manager leaves that key to the program (many keep it for their own
// window menu). Choosing an item sends
// WM_SYSCOMMAND with its id to the window, once the menu has closed.
#include "gtk/accessible_focus.h"
#include "gtk/keys_given_back.h"
#include "text/accelerator.h"
#include "text/mnemonic.h"
#include "win/window_object.h"
#include "platform/win32/translation.h"


#include <afxmenu.h>

#include <map>
#include <memory>

namespace ui {

struct menu {
    struct item {
        UINT flags;
        UINT_PTR id;
        std::wstring text;
        bool checkable = false; // given a check mark once: a check item
    };
    std::vector<item> items;
};

namespace {

handle_table<menu>& live_menus()
{
    static handle_table<menu> menus;
    return menus;
}

menu* new_system_menu()
{
    auto* m = new menu;
    // Moving and sizing belong to the title bar and the window manager
    // here; the menu offers what the window itself can do.
    // TRANSLATORS: "&" marks the letter that chooses the item.
    m->items.push_back({MF_STRING, SC_CLOSE, win32::translate(N_(L"&Close")) + L"\tAlt+F4"});
    live_menus().add(m);
    return m;
}

// "Alt+F4" (the part after a tab) as a GTK key and modifiers.
bool parse_accelerator(const std::wstring& text, guint* key, GdkModifierType* mods)
{
    gtk_accelerator_parse(accelerator_to_gtk(text).c_str(), key, mods);
    return *key != 0;
}

struct choice {
    HWND hwnd;
    UINT_PTR id;
};

gboolean send_choice(gpointer data)
{
    std::unique_ptr<choice> c(static_cast<choice*>(data));
    if (from_handle(c->hwnd))
        SendMessageW(c->hwnd, WM_SYSCOMMAND, c->id, 0);
    return G_SOURCE_REMOVE;
}

constexpr char menu_chosen[] = "zembra-menu-chosen";

void on_item_activate(GtkMenuItem*, gpointer data)
{
    // Delivered after the menu has gone, as the system posts it.
    auto* c = static_cast<choice*>(data);
    if (window* w = from_handle(c->hwnd))
        g_object_set_data(G_OBJECT(w->toplevel), menu_chosen, GINT_TO_POINTER(1));
    g_idle_add(send_choice, new choice(*c));
}

// A menu closed without a choice (Escape, a click elsewhere) gives the focus
// back without a move of it: nothing would tell a screen reader where it is.
gboolean focus_again_after_menu(gpointer data)
{
    const HWND h = static_cast<HWND>(data);
    window* w = from_handle(h);
    if (!w || !w->toplevel)
        return G_SOURCE_REMOVE;
    const bool chosen = g_object_get_data(G_OBJECT(w->toplevel), menu_chosen) != nullptr;
    g_object_set_data(G_OBJECT(w->toplevel), menu_chosen, nullptr);
    if (!chosen)
        report_focus_again(gtk_window_get_focus(GTK_WINDOW(w->toplevel)));
    return G_SOURCE_REMOVE;
}

// The menu's grab takes what the window's view gives back meanwhile (the
// Shift of Shift+F10, read by the page after F10 opened the menu): the view
// must have it, or it drops the next key typed after the menu.
gboolean on_menu_key(GtkWidget*, GdkEventKey* event, gpointer window_handle)
{
    window* w = from_handle(static_cast<HWND>(window_handle));
    if (!w || !w->toplevel)
        return FALSE;
    return take_key_given_back(gtk_window_get_focus(GTK_WINDOW(w->toplevel)), event);
}

void popup_window_menu(window* w, GtkWidget* anchor, bool from_keyboard)
{
    const HWND h = to_handle(w);
    HMENU hm = GetSystemMenu(h, FALSE);
    // The window brings its items up to date, as on Windows.
    SendMessageW(h, WM_INITMENU, reinterpret_cast<WPARAM>(hm), 0);
    if (!from_handle(h))
        return;
    menu* m = menu_of(hm);
    if (!m)
        return;
    GtkWidget* gm = gtk_menu_new();
    for (const menu::item& it : m->items) {
        GtkWidget* mi = nullptr;
        if (it.flags & MF_SEPARATOR) {
            mi = gtk_separator_menu_item_new();
        } else {
            const std::size_t tab = it.text.find(L'\t');
            const std::string label = mnemonic_to_gtk(it.text.substr(0, tab));
            if (it.checkable || (it.flags & MF_CHECKED)) {
                mi = gtk_check_menu_item_new_with_mnemonic(label.c_str());
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(mi), (it.flags & MF_CHECKED) != 0);
            } else {
                mi = gtk_menu_item_new_with_mnemonic(label.c_str());
            }
            guint key = 0;
            GdkModifierType mods = GdkModifierType(0);
            if (tab != std::wstring::npos && parse_accelerator(it.text.substr(tab + 1), &key, &mods))
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(mi))), key, mods);
            gtk_widget_set_sensitive(mi, !(it.flags & (MF_GRAYED | MF_DISABLED)));
            g_signal_connect_data(mi, "activate", G_CALLBACK(on_item_activate), new choice{h, it.id},
                                  [](gpointer p, GClosure*) { delete static_cast<choice*>(p); }, GConnectFlags(0));
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(gm), mi);
    }
    gtk_widget_show_all(gm);
    gtk_menu_attach_to_widget(GTK_MENU(gm), w->toplevel, nullptr);
    g_signal_connect(gm, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer window_handle) {
        // Not now: the chosen item is activated after the menu deactivates.
        g_idle_add([](gpointer p) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(p));
            return G_SOURCE_REMOVE;
        }, shell);
        g_idle_add(focus_again_after_menu, window_handle);
    }), h);
    g_signal_connect(gm, "key-press-event", G_CALLBACK(on_menu_key), h);
    g_signal_connect(gm, "key-release-event", G_CALLBACK(on_menu_key), h);
    GdkEvent* trigger = gtk_get_current_event();
    if (anchor)
        gtk_menu_popup_at_widget(GTK_MENU(gm), anchor, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    else
        gtk_menu_popup_at_widget(GTK_MENU(gm), w->header ? w->header : w->client, GDK_GRAVITY_SOUTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, trigger);
    if (trigger)
        gdk_event_free(trigger);
    if (from_keyboard)
        gtk_menu_shell_select_first(GTK_MENU_SHELL(gm), FALSE);
}

void on_menu_button_clicked(GtkButton* button, gpointer data)
{
    popup_window_menu(static_cast<window*>(data), GTK_WIDGET(button), false);
}

// The menu button's focus mark: themes draw a faint dotted box (Adwaita's
// is a third of the text's colour); a solid ring in the title bar's own
// text colour stands out in every theme, high contrast and inverse too.
void style_menu_buttons(GtkWidget* button)
{
    static GtkCssProvider* provider = nullptr;
    GdkScreen* screen = gtk_widget_get_screen(button);
    if (provider || !screen)
        return;
    provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
                                    "button.zembra-window-menu:focus {"
                                    " outline-color: currentColor; outline-style: solid;"
                                    " outline-width: 2px; outline-offset: -2px; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

bool opens_window_menu(guint keyval, guint mods)
{
    switch (keyval) {
    case GDK_KEY_space:
        return mods == GDK_MOD1_MASK;
    case GDK_KEY_F10:
        return mods == 0 || mods == GDK_SHIFT_MASK;
    case GDK_KEY_Menu:
        return mods == 0;
    default:
        return false;
    }
}

gboolean on_window_key(GtkWidget*, GdkEventKey* event, gpointer data)
{
    window* w = static_cast<window*>(data);
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (opens_window_menu(event->keyval, mods)) {
        popup_window_menu(w, w->menu_button, true);
        return TRUE;
    }
    if (mods == GDK_MOD1_MASK && event->keyval == GDK_KEY_F4) {
        SendMessageW(to_handle(w), WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

menu* menu_of(HMENU h) { return live_menus().find(h); }

void add_system_menu_button(window* w)
{
    g_signal_connect(w->toplevel, "key-press-event", G_CALLBACK(on_window_key), w);
    if (!w->header || (w->style & DS_MODALFRAME))
        return;
    w->menu_button = gtk_button_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_MENU);
    gtk_button_set_relief(GTK_BUTTON(w->menu_button), GTK_RELIEF_NONE);
    // A stop of the Tab order like the page's controls, and named for
    // screen readers: its picture is the application's icon.
    gtk_widget_set_can_focus(w->menu_button, TRUE);
    gtk_widget_set_focus_on_click(w->menu_button, FALSE); // a click leaves the keyboard with the page
    const char* name = win32::translate(N_("Window menu"));
    gtk_widget_set_tooltip_text(w->menu_button, name);
    atk_object_set_name(gtk_widget_get_accessible(w->menu_button), name);
    report_focus_once(w->menu_button);
    gtk_style_context_add_class(gtk_widget_get_style_context(w->menu_button), "titlebutton");
    gtk_style_context_add_class(gtk_widget_get_style_context(w->menu_button), "zembra-window-menu");
    style_menu_buttons(w->menu_button);
    g_signal_connect(w->menu_button, "clicked", G_CALLBACK(on_menu_button_clicked), w);
    g_signal_connect_swapped(w->menu_button, "notify::scale-factor", G_CALLBACK(+[](window* w) {
        update_menu_button_icon(w);
    }), w);
    gtk_header_bar_pack_start(GTK_HEADER_BAR(w->header), w->menu_button);
    gtk_widget_show(w->menu_button);
    // GTK's title bar keeps the button as its remembered focus child after
    // the focus has moved on, and then refuses Tab into it: forget it.
    g_signal_connect_after(w->toplevel, "set-focus", G_CALLBACK(+[](GtkWindow*, GtkWidget* focus, gpointer data) {
        GtkWidget* header = static_cast<GtkWidget*>(data);
        if (!focus || !gtk_widget_is_ancestor(focus, header))
            gtk_container_set_focus_child(GTK_CONTAINER(header), nullptr);
    }), w->header);
}

void update_menu_button_icon(window* w)
{
    if (!w->menu_button)
        return;
    // 16 pixels at the window's scale, from an image of that many device
    // pixels, not a small one enlarged.
    const int scale = gtk_widget_get_scale_factor(w->menu_button);
    GdkPixbuf* image = icon_image(w->small_icon ? w->small_icon : w->big_icon, 16 * scale);
    if (!image)
        return;
    cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(image, scale, nullptr);
    gtk_button_set_image(GTK_BUTTON(w->menu_button), gtk_image_new_from_surface(surface));
    cairo_surface_destroy(surface);
    g_object_unref(image);
}

void release_menu(menu* m)
{
    if (m && live_menus().remove(m))
        delete m;
}

} // namespace ui

using ui::from_handle;

HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert)
{
    ui::window* w = from_handle(hWnd);
    if (!w || w->parent || !(w->style & WS_SYSMENU)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (bRevert) {
        ui::release_menu(w->system_menu);
        w->system_menu = nullptr;
        return nullptr;
    }
    if (!w->system_menu)
        w->system_menu = ui::new_system_menu();
    return reinterpret_cast<HMENU>(w->system_menu);
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    ui::menu* m = ui::menu_of(hMenu);
    // Text items, separators, enabled or greyed, checked or not; nothing else
    // exists here.
    if (!m || (uFlags & ~static_cast<UINT>(MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED))) {
        SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m->items.push_back({uFlags, uIDNewItem, (uFlags & MF_SEPARATOR) || !lpNewItem ? L"" : lpNewItem});
    return TRUE;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    ui::menu* m = ui::menu_of(hMenu);
    if (!m)
        return static_cast<DWORD>(-1);
    ui::menu::item* found = nullptr;
    if (uCheck & MF_BYPOSITION) {
        if (uIDCheckItem < m->items.size())
            found = &m->items[uIDCheckItem];
    } else {
        for (ui::menu::item& it : m->items)
            if (!(it.flags & MF_SEPARATOR) && it.id == uIDCheckItem) {
                found = &it;
                break;
            }
    }
    if (!found)
        return static_cast<DWORD>(-1);
    const DWORD previous = found->flags & MF_CHECKED;
    found->flags = (found->flags & ~static_cast<UINT>(MF_CHECKED)) | (uCheck & MF_CHECKED);
    found->checkable = true;
    return previous;
}
