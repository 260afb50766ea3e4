// The hyperlink control on a real display: what it opens through the real
// desktop associations (a recorder registered for the scheme zembra-test in a
// temporary XDG home), its fallbacks, which statics it colours, and its
// focus rectangle.
#include "HyperlinkStatic.h"

#include "gtk/dialog_units.h"
#include "platform/win32/string_resources.h"
#include "tests/common/main_loop.h"
#include "tests/common/stepping_dialog.h"
#include "tests/common/temp_dir.h"
#include "win/window_object.h"

#include <ui_resources.h>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr UINT link_dialog_id = 901;
constexpr UINT id_left = 1001, id_centre = 1002, id_noprefix = 1003, id_icon = 1004, id_resource = 1005,
               id_plain = 1006;

const ui::dialog_item_template items[] = {
    {L"Static", L"zembra-test:from-text", id_left, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 10, 10, 120, 8},
    {L"Static", L"zembra-test:centre", id_centre, WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 10, 22, 120, 8},
    {L"Static", L"zembra-test:noprefix", id_noprefix, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 10, 34, 120, 8},
    {L"Static", MAKEINTRESOURCEW(128), id_icon, WS_CHILD | WS_VISIBLE | SS_ICON, 0, 140, 10, 20, 20},
    {L"Static", L"not a link", id_resource, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 10, 46, 120, 8},
    {L"Static", L"not a link either", id_plain, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 10, 58, 120, 8},
    {L"Button", L"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 50, 50, 14},
};
const ui::dialog_template templates[] = {{
    link_dialog_id, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 0, 0, 0, 200, 80,
    L"Links", L"MS Shell Dlg", 8, 0, false, 1, items, std::size(items),
}};
const win32::string_resource strings[] = {{id_resource, L"zembra-test:from-resource"}};

using zembra_test::pump_until;

// The desktop's link colour, which a link is drawn in until it is visited.
COLORREF link_colour() { return ::GetSysColor(COLOR_HOTLIGHT); }

// A desktop of its own, made before anything asks GIO for associations.
struct TestDesktop {
    zembra_test::temp_dir dir{"zembra-link-"};
    std::string root = dir.path().string(), record = root + "/opened.txt";
    TestDesktop()
    {
        std::filesystem::create_directories(root + "/data/applications");
        std::filesystem::create_directories(root + "/config");
        std::filesystem::create_directories(root + "/dirs");
        // Only the MIME database from the system: images need it, and it
        // registers no applications.
        std::filesystem::create_directory_symlink("/usr/share/mime", root + "/dirs/mime");
        const std::string recorder = root + "/recorder";
        std::ofstream(recorder) << "#!/usr/bin/python3\nimport sys\nopen(" << '"' << record << '"'
                                << ", 'a').write(sys.argv[1] + '\\n')\n";
        std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
        std::ofstream(root + "/data/applications/zembra-test-recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder
            << " %u\nMimeType=x-scheme-handler/zembra-test;\nNoDisplay=true\n";
        std::ofstream(root + "/config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/zembra-test=zembra-test-recorder.desktop\n";
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root + "/dirs").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root + "/dirs").c_str(), 1);
        ui::register_dialog_templates(templates, std::size(templates));
        win32::register_string_table(strings, std::size(strings));
    }

    // What the recorder was given, once count lines are there (or after a
    // generous bound).
    std::string opened(std::size_t count) const
    {
        std::string text;
        pump_until([&] {
            std::ifstream in(record);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
        });
        return text;
    }
} desktop;

class TestLink : public CHyperlinkStatic {
public:
    using CHyperlinkStatic::CHyperlinkStatic;
    using CHyperlinkStatic::m_color;
    using CHyperlinkStatic::m_font;
    using CHyperlinkStatic::m_strLink;
};

bool mapped(HWND h)
{
    return gtk_widget_get_mapped(ui::from_handle(h)->client) != FALSE;
}

// Runs body once the dialog is on the screen, then closes it.
class LinkDialog : public zembra_test::stepping_dialog<CDialog> {
public:
    LinkDialog() : stepping_dialog(link_dialog_id)
    {
        steps = {[this] { return mapped(left.m_hWnd); },
                 [this] {
                     body(*this);
                     return true;
                 }};
    }
    std::function<void(LinkDialog&)> body;
    TestLink left{L"nohandler-scheme:left"}, centre{L"zembra-test:centre-link"}, noprefix{L"zembra-test:np"},
        icon{L"zembra-test:icon"}, resource{nullptr}, plain{L"nohandler-scheme:plain"};

protected:
    BOOL OnInitDialog() override
    {
        stepping_dialog::OnInitDialog();
        for (auto [link, id] : {std::pair{&left, id_left}, {&centre, id_centre}, {&noprefix, id_noprefix},
                                {&icon, id_icon}, {&resource, id_resource}, {&plain, id_plain}})
            EXPECT_TRUE(link->SubclassDlgItem(id, this));
        return TRUE;
    }
};

void run(std::function<void(LinkDialog&)> body)
{
    LinkDialog dlg;
    dlg.body = std::move(body);
    ASSERT_EQ(dlg.DoModal(), IDOK);
}

// Draws the control as it appears and counts the pixels of one colour.
int pixels_of(HWND h, COLORREF colour)
{
    GtkWidget* widget = ui::from_handle(h)->client;
    const int w = gtk_widget_get_allocated_width(widget), hgt = gtk_widget_get_allocated_height(widget);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, hgt);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    int n = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) {
            const auto px = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
            if (RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF) == colour)
                ++n;
        }
    cairo_surface_destroy(surface);
    return n;
}

TEST(HyperlinkStatic, OpenLinkFallsBackToResourceThenWindowText)
{
    run([](LinkDialog& d) {
        // The link has no handler: the control's text opens instead and is
        // the link from then on.
        EXPECT_TRUE(d.left.OpenLink());
        EXPECT_EQ(d.left.m_strLink, L"zembra-test:from-text");
        EXPECT_EQ(d.left.m_color, CHyperlinkStatic::g_colorVisited);
        EXPECT_EQ(desktop.opened(1), "zembra-test:from-text\n");

        // Constructed empty: the string resource of its id.
        EXPECT_TRUE(d.resource.OpenLink());
        EXPECT_EQ(d.resource.m_strLink, L"zembra-test:from-resource");
        EXPECT_EQ(desktop.opened(2), "zembra-test:from-text\nzembra-test:from-resource\n");

        // Nothing opens: false, the colour stays and the text is kept.
        EXPECT_FALSE(d.plain.OpenLink());
        EXPECT_EQ(d.plain.m_strLink, L"not a link either");
        EXPECT_EQ(d.plain.m_color, link_colour());
    });
}

TEST(HyperlinkStatic, OnlySpaceOpensAndTheLinkRepaintsVisited)
{
    run([](LinkDialog& d) {
        const std::string before = desktop.opened(0);
        EXPECT_GT(pixels_of(d.centre.m_hWnd, link_colour()), 0);
        for (UINT c : {L'a', L'\r', L'0', L'\t'})
            d.centre.SendMessage(WM_CHAR, c, 1);
        EXPECT_EQ(d.centre.m_color, link_colour());
        d.centre.SendMessage(WM_CHAR, L' ', 1);
        EXPECT_EQ(d.centre.m_color, CHyperlinkStatic::g_colorVisited);
        EXPECT_EQ(desktop.opened(std::count(before.begin(), before.end(), '\n') + 1),
                  before + "zembra-test:centre-link\n");
        EXPECT_GT(pixels_of(d.centre.m_hWnd, CHyperlinkStatic::g_colorVisited), 0);
        EXPECT_EQ(pixels_of(d.centre.m_hWnd, link_colour()), 0);
    });
}

TEST(HyperlinkStatic, PrefixlessAndImageStaticsAreNotColoured)
{
    run([](LinkDialog& d) {
        EXPECT_GT(pixels_of(d.left.m_hWnd, link_colour()), 0);
        EXPECT_NE(d.left.m_font.GetSafeHandle(), nullptr);
        LOGFONTW lf;
        ASSERT_EQ(d.left.m_font.GetLogFont(&lf), static_cast<int>(sizeof lf));
        EXPECT_EQ(lf.lfUnderline, 1);
        EXPECT_EQ(pixels_of(d.noprefix.m_hWnd, link_colour()), 0);
        EXPECT_EQ(d.noprefix.m_font.GetSafeHandle(), nullptr);
        pixels_of(d.icon.m_hWnd, 0);
        EXPECT_EQ(d.icon.m_font.GetSafeHandle(), nullptr);
    });
}

// The dialog's client area as the X server shows it now, one RGB value a
// pixel; empty while it cannot be read.
struct client_image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;

    bool empty() const { return rgb.empty(); }
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

client_image client_on_screen(HWND dialog)
{
    GtkWidget* client = ui::from_handle(dialog)->client;
    GtkAllocation area;
    gtk_widget_get_allocation(client, &area);
    client_image image;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(client), area.x, area.y, area.width,
                                                 area.height);
    if (!shot)
        return image;
    image.width = gdk_pixbuf_get_width(shot);
    image.height = gdk_pixbuf_get_height(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_read_pixels(shot);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            image.rgb.push_back((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
        }
    g_object_unref(shot);
    return image;
}

// Where GTK put a control inside its dialog's client area: our own reading,
// not the layer's rectangles.
RECT control_in_client(HWND dialog, HWND control)
{
    GtkWidget* widget = ui::from_handle(control)->client;
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(widget, ui::from_handle(dialog)->client, 0, 0, &x, &y);
    return RECT{x, y, x + gtk_widget_get_allocated_width(widget), y + gtk_widget_get_allocated_height(widget)};
}

// The pixels that differ between two images of the same area, inside box
// (right and bottom exclusive).
std::vector<POINT> changes(const client_image& before, const client_image& after, const RECT& box)
{
    std::vector<POINT> changed;
    if (before.width != after.width || before.height != after.height)
        return changed;
    for (LONG y = std::max<LONG>(box.top, 0); y < std::min<LONG>(box.bottom, after.height); ++y)
        for (LONG x = std::max<LONG>(box.left, 0); x < std::min<LONG>(box.right, after.width); ++x)
            if (before.at(x, y) != after.at(x, y))
                changed.push_back(POINT{x, y});
    return changed;
}

// A dotted focus rectangle drawn on ring (the outermost pixels of the
// rectangle, right and bottom exclusive): every changed pixel near it lies
// on it, and each of its four sides is at least a third covered.
struct ring_check {
    bool drawn = false;
    int off_ring = 0;
    int sides_covered = 0;
};

ring_check look_for_ring(const client_image& before, const client_image& after, const RECT& ring)
{
    ring_check check;
    const RECT near{ring.left - 3, ring.top - 3, ring.right + 3, ring.bottom + 3};
    int top = 0, bottom = 0, left = 0, right = 0;
    for (const POINT& p : changes(before, after, near)) {
        const bool on_x = p.x >= ring.left && p.x < ring.right, on_y = p.y >= ring.top && p.y < ring.bottom;
        if (on_x && p.y == ring.top)
            ++top;
        else if (on_x && p.y == ring.bottom - 1)
            ++bottom;
        else if (on_y && p.x == ring.left)
            ++left;
        else if (on_y && p.x == ring.right - 1)
            ++right;
        else
            ++check.off_ring;
    }
    // The corners count with the top and bottom sides.
    const LONG width = ring.right - ring.left, height = ring.bottom - ring.top;
    check.sides_covered = (3 * top >= width) + (3 * bottom >= width) + (3 * (left + 2) >= height) +
                          (3 * (right + 2) >= height);
    check.drawn = check.sides_covered == 4;
    return check;
}

// The bounding box of the pixels that changed near a control (right and
// bottom exclusive); empty when nothing did.
RECT changed_box(const client_image& before, const client_image& after, const RECT& control)
{
    RECT box{0, 0, 0, 0};
    bool any = false;
    for (const POINT& p : changes(before, after, {control.left - 3, control.top - 3, control.right + 3,
                                                  control.bottom + 3})) {
        if (!any)
            box = {p.x, p.y, p.x + 1, p.y + 1};
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
               std::max(box.bottom, p.y + 1)};
        any = true;
    }
    return box;
}

TEST(HyperlinkStatic, FocusRectangles)
{
    run([](LinkDialog& d) {
        ui::window* parent = ui::from_handle(d.m_hWnd);
        // The screen before any focus rectangle, once the links are drawn.
        const RECT centre = control_in_client(d.m_hWnd, d.centre.m_hWnd);
        client_image before;
        ASSERT_TRUE(pump_until([&] {
            before = client_on_screen(d.m_hWnd);
            if (before.empty())
                return false;
            for (LONG y = centre.top; y < centre.bottom; ++y)
                for (LONG x = centre.left; x < centre.right; ++x) {
                    const std::uint32_t px = before.at(x, y);
                    if (RGB(px >> 16, (px >> 8) & 0xFF, px & 0xFF) == link_colour())
                        return true;
                }
            return false;
        })) << "the link was never drawn";

        // Centred: a dotted rectangle one pixel outside the control, all
        // round; it goes again with the focus.
        const RECT ring{centre.left - 1, centre.top - 1, centre.right + 1, centre.bottom + 1};
        d.centre.SendMessage(WM_SETFOCUS);
        ring_check seen;
        EXPECT_TRUE(pump_until([&] {
            seen = look_for_ring(before, client_on_screen(d.m_hWnd), ring);
            return seen.drawn;
        })) << "sides drawn: " << seen.sides_covered << " of 4";
        EXPECT_EQ(seen.off_ring, 0) << "pixels changed next to the rectangle";
        d.centre.SendMessage(WM_KILLFOCUS);
        EXPECT_TRUE(pump_until([&] { return changes(before, client_on_screen(d.m_hWnd), ring).empty(); }))
            << "the rectangle stayed after the focus left";

        // Left-aligned: around the text from the control's corner, narrower
        // than the control.
        const RECT left = control_in_client(d.m_hWnd, d.left.m_hWnd);
        d.left.SendMessage(WM_SETFOCUS);
        RECT box{};
        EXPECT_TRUE(pump_until([&] {
            const client_image now = client_on_screen(d.m_hWnd);
            box = changed_box(before, now, left);
            return box.right > box.left && look_for_ring(before, now, box).drawn;
        })) << "no rectangle by the left-aligned link";
        EXPECT_EQ(box.left, left.left - 1);
        EXPECT_EQ(box.top, left.top - 1);
        EXPECT_LT(box.right - box.left, left.right - left.left);
        EXPECT_GT(box.right - box.left, 2);
        d.left.SendMessage(WM_KILLFOCUS);
        EXPECT_TRUE(pump_until([&] {
            return changes(before, client_on_screen(d.m_hWnd),
                           {left.left - 1, left.top - 1, left.right + 1, left.bottom + 1})
                .empty();
        })) << "the rectangle stayed after the focus left";

        // Real focus moves: to the link and away leave nothing behind. The
        // controls see focus only while their window has the keyboard.
        GtkWindow* toplevel = GTK_WINDOW(parent->toplevel);
        gtk_window_present(toplevel);
        ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(toplevel) != FALSE; }))
            << "the dialog never got the keyboard";
        gtk_widget_grab_focus(ui::from_handle(d.left.m_hWnd)->client);
        EXPECT_TRUE(pump_until([&] { return parent->focus_rects.size() == 1u; }));
        EXPECT_EQ(parent->focus_rects.size(), 1u);
        gtk_widget_grab_focus(ui::from_handle(::GetDlgItem(d.m_hWnd, IDOK))->client);
        EXPECT_TRUE(pump_until([&] { return parent->focus_rects.empty(); }));
    });
}

// A fixed-size dialog's client area in pixels is its template's size in
// dialog units of the template font, below the title bar.
TEST(DialogTemplate, FixedSizeClientAreaFollowsTheTemplateFont)
{
    // Measured once it is on the screen.
    zembra_test::stepping_dialog<CDialog> dlg(link_dialog_id);
    RECT client{};
    dlg.steps = {[&] { return mapped(dlg.m_hWnd); },
                 [&] {
                     dlg.GetClientRect(&client);
                     return true;
                 }};
    ASSERT_EQ(dlg.DoModal(), IDOK);
    const ui::base_units bu = ui::font_base_units(L"MS Shell Dlg", 8, 0, false);
    EXPECT_EQ(client.right - client.left, ui::dialog_units_to_pixels_x(200, bu));
    EXPECT_EQ(client.bottom - client.top, ui::dialog_units_to_pixels_y(80, bu));
}

} // namespace
