// The desktop theme's colours, handed to the page as CSS custom properties
// (--desktop-fg, --desktop-bg, ...) on its root element. They change
// nothing by themselves: a page that uses them (the default page does, in
// high contrast) follows the theme, HighContrastInverse included, which the
// page's media queries alone cannot tell from HighContrast.
#include "html/html_view_parts.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace ui {

namespace {

struct theme_colours {
    WebKitUserContentManager* content;
    WebKitUserStyleSheet* sheet = nullptr;
    std::string css;
};

std::string css_colour(const GdkRGBA& c)
{
    auto byte = [](double v) { return static_cast<int>(v * 255.0 + 0.5); };
    char text[64];
    std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %.3f)", byte(c.red), byte(c.green), byte(c.blue), c.alpha);
    return text;
}

// The theme's named colours (every GTK 3 theme defines them), as the
// page's properties.
std::string theme_css(GtkWidget* widget)
{
    static const struct {
        const char* name;
        const char* property;
    } colours[] = {
        {"theme_fg_color", "--desktop-fg"},
        {"theme_bg_color", "--desktop-bg"},
        {"theme_text_color", "--desktop-text"},
        {"theme_base_color", "--desktop-base"},
        {"theme_selected_bg_color", "--desktop-selected-bg"},
        {"theme_selected_fg_color", "--desktop-selected-fg"},
        {"borders", "--desktop-borders"},
    };
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    std::string css = ":root {";
    for (const auto& colour : colours) {
        GdkRGBA rgba;
        if (gtk_style_context_lookup_color(style, colour.name, &rgba))
            css += std::string(" ") + colour.property + ": " + css_colour(rgba) + ";";
    }
    return css + " }";
}

void apply(theme_colours* state, GtkWidget* widget)
{
    std::string css = theme_css(widget);
    if (css == state->css)
        return;
    if (state->sheet) {
        webkit_user_content_manager_remove_style_sheet(state->content, state->sheet);
        webkit_user_style_sheet_unref(state->sheet);
    }
    state->css = std::move(css);
    // At the user level: a page's own properties of the same names win.
    state->sheet = webkit_user_style_sheet_new(state->css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(state->content, state->sheet);
}

} // namespace

void follow_theme_colours(WebKitUserContentManager* content, GtkWidget* widget)
{
    auto* state = new theme_colours{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content)), nullptr, {}};
    apply(state, widget);
    // A theme changed while the dialog is open (or prepared by the host).
    g_signal_connect(widget, "style-updated", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
        apply(static_cast<theme_colours*>(data), widget);
    }), state);
    g_object_set_data_full(G_OBJECT(widget), "zembra-theme-colours", state, +[](gpointer data) {
        auto* state = static_cast<theme_colours*>(data);
        if (state->sheet)
            webkit_user_style_sheet_unref(state->sheet);
        g_object_unref(state->content);
        delete state;
    });
}

} // namespace ui
