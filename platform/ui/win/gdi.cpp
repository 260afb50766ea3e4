// GDI on Pango and cairo: fonts, device contexts, painting, text drawing
// and focus rectangles.
#include "gtk/dialog_units.h"
#include "text/mnemonic.h"
#include "win/window_object.h"
#include "platform/win32/wide_text.h"

#include <afxdc.h>
#include <afxwnd.h>

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace ui {
namespace {

enum class gdi_kind { font, brush };

// The common start of each object behind a handle. There are no virtual functions, so kind must be
// right for the cast in as_font.
struct gdi_object {
    gdi_kind kind;
};

// Keeps the caller's description for GetObjectW beside the Pango one made from it; DeleteObject
// frees desc.
struct gdi_font : gdi_object {
    LOGFONTW lf;
    PangoFontDescription* desc;
};

struct gdi_brush : gdi_object {};

// A static object that is not entered in live_objects; the functions below know it by its address.
gdi_brush null_brush{{gdi_kind::brush}};

handle_table<gdi_object>& live_objects()
{
    static handle_table<gdi_object> objects;
    return objects;
}

// The handle is looked up among the live objects before its kind is read, so a deleted or foreign
// handle gives null without being followed.
gdi_font* as_font(const void* h)
{
    gdi_object* o = live_objects().find(h);
    return o && o->kind == gdi_kind::font ? static_cast<gdi_font*>(o) : nullptr;
}


// One context for the process, used where there is no cairo context to ask. It has the screen's
// resolution so that measured text matches drawn text.
PangoContext* measuring_context()
{
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_resolution(c, screen_dpi());
        return c;
    }();
    return context;
}

void set_source(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

} // namespace

// The description still belongs to the font: callers must not free it or keep it past
// DeleteObject.
PangoFontDescription* font_description(HFONT font)
{
    gdi_font* f = as_font(font);
    return f ? f->desc : nullptr;
}

HFONT create_template_font(const std::wstring& face, int point_size, int weight, bool italic)
{
    LOGFONTW lf{};
    // Points become pixels, and the minus sign asks for character height instead of cell height.
    // At 96 dpi, 8 points are 8 * 96 / 72 = 10.67, so lfHeight is -11.
    lf.lfHeight = -static_cast<LONG>(std::lround(point_size * screen_dpi() / 72.0));
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Leaves room for the ending zero, which the cleared structure already holds.
    const std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.data(), n, lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

void paint_focus_rects(window* w, cairo_t* cr)
{
    if (w->focus_rects.empty())
        return;
    cairo_save(cr);
    const double dash[] = {1.0, 1.0};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1.0);
    // In the theme's text colour, so that the mark shows on a dark
    // background as on a light one.
    GdkRGBA ink{0, 0, 0, 1};
    if (w->client) {
        GtkStyleContext* style = gtk_widget_get_style_context(w->client);
        gtk_style_context_get_color(style, gtk_style_context_get_state(style), &ink);
    }
    gdk_cairo_set_source_rgba(cr, &ink);
    for (const RECT& r : w->focus_rects) {
        // Moving by half a pixel puts a line of width 1 on whole pixels, and the size less 1 keeps
        // it inside. A rectangle from 0 to 10 is stroked from 0.5 to 9.5 and covers pixels 0 to 9.
        cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

} // namespace ui

using ui::from_handle;

// ---- Fonts and objects ---------------------------------------------------------

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf)
{
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* f = new ui::gdi_font{{ui::gdi_kind::font}, *lplf, pango_font_description_new()};
    // The caller's name may fill the whole array without an end, so one is forced before it is
    // read as a string.
    f->lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
    std::wstring face(f->lf.lfFaceName);
    const std::string family = win32::wide_to_utf8(face.empty() ? L"Sans" : face);
    pango_font_description_set_family(f->desc, family.c_str());
    // Zero or less means no preference and becomes the normal weight; the rest is held to 100 to
    // 1000, the range Pango accepts.
    const LONG weight = lplf->lfWeight <= 0 ? FW_NORMAL : std::clamp<LONG>(lplf->lfWeight, 100, 1000);
    pango_font_description_set_weight(f->desc, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(f->desc, lplf->lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // A negative height is the character size in pixels. It is set as an absolute size, which
    // Pango does not scale by the resolution again.
    if (lplf->lfHeight < 0) {
        pango_font_description_set_absolute_size(f->desc, -lplf->lfHeight * static_cast<double>(PANGO_SCALE));
    } else {
        // 0: the usual dialog size; > 0: the cell (ascent + descent) height,
        // found by scaling a measured size.
        const double cell = lplf->lfHeight > 0 ? lplf->lfHeight : 0;
        pango_font_description_set_absolute_size(f->desc, (cell > 0 ? cell : 11.0) * PANGO_SCALE);
        if (cell > 0) {
            // The size set above is only a trial. If 16 pixels are wanted and the font measures 19
            // at size 16, the final size is 16 * 16 / 19, about 13.5.
            PangoFontMetrics* m = pango_context_get_metrics(ui::measuring_context(), f->desc, nullptr);
            const double measured = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) /
                                    static_cast<double>(PANGO_SCALE);
            pango_font_metrics_unref(m);
            if (measured > 0)
                pango_font_description_set_absolute_size(f->desc, cell * cell / measured * PANGO_SCALE);
        }
    }
    ui::live_objects().add(f);
    return reinterpret_cast<HFONT>(static_cast<ui::gdi_object*>(f));
}

// With a null buffer it returns the size needed. A buffer smaller than a LOGFONTW gets nothing,
// not a part. Only fonts are described.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv)
{
    ui::gdi_font* f = ui::as_font(h);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!pv)
        return sizeof(LOGFONTW);
    if (c < static_cast<int>(sizeof(LOGFONTW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    *static_cast<LOGFONTW*>(pv) = f->lf;
    return sizeof(LOGFONTW);
}

HGDIOBJ WINAPI GetStockObject(int i)
{
    if (i == NULL_BRUSH)
        return static_cast<ui::gdi_object*>(&ui::null_brush);
    return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    if (ho == static_cast<ui::gdi_object*>(&ui::null_brush))
        return TRUE; // stock objects are never deleted
    // A font already deleted is no longer live, so a second call returns FALSE and frees nothing.
    // Text drawn with a handle to a deleted font falls back to Pango's default, as
    // font_description then gives null.
    ui::gdi_font* f = ui::as_font(ho);
    if (!f)
        return FALSE;
    ui::live_objects().remove(f);
    pango_font_description_free(f->desc);
    delete f;
    return TRUE;
}

// ---- Device contexts -------------------------------------------------------------

namespace {
ui::device_context* dc_of(HDC hdc) { return reinterpret_cast<ui::device_context*>(hdc); }
} // namespace

// Returns the font that was selected so that the caller can put it back. The context does not own
// its font.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    ui::device_context* dc = dc_of(hdc);
    if (!dc || !h)
        return nullptr;
    if (h == static_cast<ui::gdi_object*>(&ui::null_brush))
        return h; // brushes paint nothing here; the null brush stays selected
    if (!ui::as_font(h))
        return nullptr;
    HFONT previous = dc->font;
    dc->font = static_cast<HFONT>(h);
    return previous;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    ui::device_context* dc = dc_of(hdc);
    if (!dc)
        return 0xFFFFFFFF; // CLR_INVALID
    const COLORREF previous = dc->text_color;
    dc->text_color = color;
    return previous;
}

// DrawTextW paints no background in either mode. The value matters to on_static_draw, which
// adjusts the text colour only when the mode is TRANSPARENT.
int WINAPI SetBkMode(HDC hdc, int mode)
{
    ui::device_context* dc = dc_of(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int previous = dc->bk_mode;
    dc->bk_mode = mode;
    return previous;
}

// Lays the text out with Pango, then either reports its size in the rectangle (DT_CALCRECT) or
// paints it. Both return the text height in pixels. Without a cairo context it only measures.
int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    ui::device_context* dc = dc_of(hdc);
    if (!dc || !lpchText || !lprc)
        return 0;
    const std::wstring text = cchText < 0 ? std::wstring(lpchText) : std::wstring(lpchText, static_cast<std::size_t>(cchText));
    int underline_at = -1;
    const std::string utf8 = ui::strip_prefixes(text, !(format & DT_NOPREFIX), &underline_at);

    PangoLayout* layout = dc->cr ? pango_cairo_create_layout(dc->cr) : pango_layout_new(ui::measuring_context());
    if (dc->cr)
        pango_cairo_context_set_resolution(pango_layout_get_context(layout), ui::screen_dpi());
    pango_layout_set_text(layout, utf8.c_str(), -1);
    PangoAttrList* attrs = pango_attr_list_new();
    if (PangoFontDescription* desc = ui::font_description(dc->font)) {
        pango_layout_set_font_description(layout, desc);
        LOGFONTW lf;
        // Underline and strikeout are not part of a Pango font description, so they are taken from
        // the LOGFONTW and added as attributes.
        if (GetObjectW(dc->font, sizeof lf, &lf)) {
            if (lf.lfUnderline)
                pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if (lf.lfStrikeOut)
                pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        }
    }
    if (underline_at >= 0) {
        PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        u->start_index = static_cast<guint>(underline_at);
        // Pango counts in bytes with the end excluded. Going to the next character covers a
        // mnemonic of several bytes: a two-byte letter at 3 is underlined from 3 to 5.
        u->end_index = static_cast<guint>(g_utf8_next_char(utf8.c_str() + underline_at) - utf8.c_str());
        pango_attr_list_insert(attrs, u);
    }
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list.
    pango_attr_list_unref(attrs);

    const int width = lprc->right - lprc->left;
    // DT_SINGLELINE overrides word breaking.
    const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    if (wrap && width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout, format & DT_CENTER ? PANGO_ALIGN_CENTER
                                       : format & DT_RIGHT ? PANGO_ALIGN_RIGHT
                                                           : PANGO_ALIGN_LEFT);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    // In a wrapped layout, alignment moves the text inside the width, so its right edge is needed:
    // 40 pixels centred in 100 start at 30 and end at 70.
    const int text_width = wrap && width > 0 ? logical.x + logical.width : logical.width;
    const int text_height = logical.height;

    if (format & DT_CALCRECT) {
        lprc->right = lprc->left + text_width;
        lprc->bottom = lprc->top + text_height;
        g_object_unref(layout);
        return text_height;
    }
    if (dc->cr) {
        double x = lprc->left;
        // Pango has aligned a wrapped layout already, and shifting it again would count twice. An
        // unwrapped one is only as wide as its text: 40 pixels in 100 start at 30 when centred and
        // at 60 when right-aligned.
        if (!(wrap && width > 0)) {
            if (format & DT_CENTER)
                x += (width - logical.width) / 2;
            else if (format & DT_RIGHT)
                x += width - logical.width;
        }
        double y = lprc->top;
        if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
            y += (lprc->bottom - lprc->top - text_height) / 2;
        else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
            y += lprc->bottom - lprc->top - text_height;
        // The clip and colour must not outlast this call, as the same cairo context goes on to
        // later drawing.
        cairo_save(dc->cr);
        if (!(format & DT_NOCLIP)) {
            cairo_rectangle(dc->cr, lprc->left, lprc->top, width, lprc->bottom - lprc->top);
            cairo_clip(dc->cr);
        }
        ui::set_source(dc->cr, dc->text_color);
        cairo_move_to(dc->cr, x, y);
        pango_cairo_show_layout(dc->cr, layout);
        cairo_restore(dc->cr);
    }
    g_object_unref(layout);
    return text_height;
}

// Paints nothing itself: it changes the window's list, which paint_focus_rects draws at the next
// redraw. Only a rectangle with the same four edges counts as the same.
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc)
{
    ui::device_context* dc = dc_of(hDC);
    if (!dc || !lprc || !from_handle(reinterpret_cast<HWND>(dc->w)))
        return FALSE;
    auto& rects = dc->w->focus_rects;
    auto same = [&](const RECT& r) {
        return r.left == lprc->left && r.top == lprc->top && r.right == lprc->right && r.bottom == lprc->bottom;
    };
    // Inversion: the second drawing of a rectangle takes it away.
    if (auto it = std::find_if(rects.begin(), rects.end(), same); it != rects.end())
        rects.erase(it);
    else
        rects.push_back(*lprc);
    if (dc->w->client)
        gtk_widget_queue_draw(dc->w->client);
    return TRUE;
}

// A context for measuring, with no cairo context behind it. It is allocated here and must be given
// to ReleaseDC once.
HDC WINAPI GetDC(HWND hWnd)
{
    ui::window* w = from_handle(hWnd);
    if (!w)
        return nullptr;
    return reinterpret_cast<HDC>(new ui::device_context{nullptr, w, w->font});
}

int WINAPI ReleaseDC(HWND, HDC hDC)
{
    if (!hDC)
        return 0;
    delete dc_of(hDC);
    return 1;
}


// ---- Painting ------------------------------------------------------------------

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    ui::window* w = from_handle(hWnd);
    if (!w || !lpPaint)
        return nullptr;
    *lpPaint = PAINTSTRUCT{};
    // Drawing reaches the screen only if paint_cr is set for the window; otherwise text is just
    // measured. EndPaint deletes this context, so each successful BeginPaint needs one.
    auto* dc = new ui::device_context{w->paint_cr, w, w->font};
    lpPaint->hdc = reinterpret_cast<HDC>(dc);
    RECT client;
    GetClientRect(hWnd, &client);
    // The whole client area is reported, whatever part needs painting.
    lpPaint->rcPaint = client;
    return lpPaint->hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* lpPaint)
{
    if (!lpPaint)
        return FALSE;
    delete reinterpret_cast<ui::device_context*>(lpPaint->hdc);
    return TRUE;
}

// Redraws the whole widget whatever the rectangle; the drawing happens later, from the main loop.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL)
{
    ui::window* w = from_handle(hWnd);
    if (!w)
        return FALSE;
    gtk_widget_queue_draw(w->client);
    return TRUE;
}
