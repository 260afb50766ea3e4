// The normal frame rectangle of real GTK windows with a client-side title
// bar, on the X server the wrapper started (bare, under openbox, or under
// openbox with a compositor so that GTK draws shadows).

#include <platform/ui/gtk/window_geometry.h>
#include "tests/common/main_loop.h"

#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <ostream>

// Found by argument lookup, so beside RECT in the global namespace.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

using zembra_test::pump_until;

GtkWindow* new_dialog_window()
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* bar = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(bar), "Zembra");
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
    gtk_window_set_titlebar(GTK_WINDOW(window), bar);
    gtk_container_add(GTK_CONTAINER(window), gtk_label_new("Search"));
    return GTK_WINDOW(window);
}

struct frame_extents {
    long left = 0, right = 0, top = 0, bottom = 0;
};

// Our own reading of the window straight from the server, to check the
// module against rather than with itself.
Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

frame_extents x_frame_extents(GtkWindow* window)
{
    frame_extents e;
    Window xid = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window)));
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(xdisplay(), xid, XInternAtom(xdisplay(), "_GTK_FRAME_EXTENTS", False),
                           0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32 && count == 4) {
        const long* v = reinterpret_cast<const long*>(data);
        e = {v[0], v[1], v[2], v[3]};
    }
    if (data)
        XFree(data);
    return e;
}

bool x_visible_rect(GtkWindow* window, RECT* rect)
{
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gw || !gtk_widget_get_mapped(GTK_WIDGET(window)))
        return false;
    Window xid = GDK_WINDOW_XID(gw), root, child;
    // GTK calls a window mapped as soon as it asks for it; the server shows
    // it only after a window manager has placed it.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(xdisplay(), xid, &attributes) || attributes.map_state != IsViewable)
        return false;
    int x, y, rx, ry;
    unsigned w, h, border, depth;
    if (!XGetGeometry(xdisplay(), xid, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    if (!XTranslateCoordinates(xdisplay(), xid, root, 0, 0, &rx, &ry, &child))
        return false;
    const frame_extents e = x_frame_extents(window);
    *rect = {static_cast<LONG>(rx + e.left), static_cast<LONG>(ry + e.top),
             static_cast<LONG>(rx + static_cast<long>(w) - e.right),
             static_cast<LONG>(ry + static_cast<long>(h) - e.bottom)};
    return true;
}

bool has_window_manager()
{
    return gdk_x11_screen_supports_net_wm_hint(gdk_screen_get_default(),
                                               gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
}

class WindowGeometry : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (window)
            gtk_widget_destroy(GTK_WIDGET(window));
        zembra_test::drain_pending_events();
    }

    // Shows the window and waits until X has it where we asked.
    void show_at(const RECT& want)
    {
        gtk_widget_show_all(GTK_WIDGET(window));
        RECT seen{};
        const bool reached = pump_until([&] { return x_visible_rect(window, &seen) && seen == want; });
        ASSERT_TRUE(reached) << "wanted " << want << ", window is at " << seen;
    }

    GtkWindow* window = nullptr;
};

const RECT sample_rects[] = {
    {100, 80, 672, 286},
    {10, 20, 300, 400},
    {0, 0, 400, 300},
    {731, 512, 1203, 993},
    {-57, -13, 401, 222},
};

TEST_F(WindowGeometry, SetBeforeShowingPlacesTheWindowExactly)
{
    for (const RECT& want : sample_rects) {
        SCOPED_TRACE(testing::Message() << want);
        window = new_dialog_window();
        ui::set_normal_frame_rect(window, want);
        ASSERT_NO_FATAL_FAILURE(show_at(want));
        RECT got{};
        ASSERT_TRUE(ui::get_normal_frame_rect(window, &got));
        EXPECT_EQ(got, want);
        gtk_widget_destroy(GTK_WIDGET(window));
        window = nullptr;
    }
}

TEST_F(WindowGeometry, SetWhileShownMovesTheWindowExactly)
{
    window = new_dialog_window();
    gtk_widget_show_all(GTK_WIDGET(window));
    RECT start{};
    ASSERT_TRUE(pump_until([&] { return x_visible_rect(window, &start); }));
    for (const RECT& want : sample_rects) {
        SCOPED_TRACE(testing::Message() << want);
        ui::set_normal_frame_rect(window, want);
        RECT seen{};
        ASSERT_TRUE(pump_until([&] { return x_visible_rect(window, &seen) && seen == want; }))
            << "window is at " << seen;
        RECT got{};
        ASSERT_TRUE(ui::get_normal_frame_rect(window, &got));
        EXPECT_EQ(got, want);
    }
}

TEST_F(WindowGeometry, StoringAndRestoringOverManyRunsDoesNotDrift)
{
    // The first run: wherever the system puts the window.
    window = new_dialog_window();
    gtk_window_set_default_size(window, 420, 160);
    gtk_widget_show_all(GTK_WIDGET(window));
    RECT stored{};
    ASSERT_TRUE(pump_until([&] { return x_visible_rect(window, &stored); }));
    ASSERT_TRUE(ui::get_normal_frame_rect(window, &stored));
    const RECT first = stored;

    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        gtk_widget_destroy(GTK_WIDGET(window));
        window = new_dialog_window();
        gtk_window_set_default_size(window, 420, 160);
        ui::set_normal_frame_rect(window, stored);
        ASSERT_NO_FATAL_FAILURE(show_at(stored));
        ASSERT_TRUE(ui::get_normal_frame_rect(window, &stored));
        EXPECT_EQ(stored, first);
    }
}

TEST_F(WindowGeometry, MaximisedOrMinimisedWindowReportsItsNormalRect)
{
    if (!has_window_manager())
        GTEST_SKIP() << "maximising needs a window manager";
    const RECT want{120, 90, 620, 390};
    window = new_dialog_window();
    ui::set_normal_frame_rect(window, want);
    ASSERT_NO_FATAL_FAILURE(show_at(want));

    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window));
    gtk_window_maximize(window);
    RECT seen{};
    ASSERT_TRUE(pump_until([&] {
        return (gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED)
            && x_visible_rect(window, &seen) && !(seen == want);
    })) << "the window did not maximise";
    RECT got{};
    ASSERT_TRUE(ui::get_normal_frame_rect(window, &got));
    EXPECT_EQ(got, want) << "maximised at " << seen;

    gtk_window_unmaximize(window);
    ASSERT_TRUE(pump_until([&] {
        return !(gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED)
            && x_visible_rect(window, &seen) && seen == want;
    })) << "back at " << seen;

    gtk_window_iconify(window);
    ASSERT_TRUE(pump_until([&] { return (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED) != 0; }));
    ASSERT_TRUE(ui::get_normal_frame_rect(window, &got));
    EXPECT_EQ(got, want);
}

TEST_F(WindowGeometry, RectSetWhileMaximisedIsWhereTheWindowIsRestored)
{
    if (!has_window_manager())
        GTEST_SKIP() << "maximising needs a window manager";
    const RECT first{120, 90, 620, 390};
    const RECT second{300, 200, 760, 520};
    window = new_dialog_window();
    ui::set_normal_frame_rect(window, first);
    ASSERT_NO_FATAL_FAILURE(show_at(first));

    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window));
    gtk_window_maximize(window);
    RECT seen{};
    ASSERT_TRUE(pump_until([&] {
        return (gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED)
            && x_visible_rect(window, &seen) && !(seen == first);
    }));
    ui::set_normal_frame_rect(window, second);
    RECT got{};
    ASSERT_TRUE(ui::get_normal_frame_rect(window, &got));
    EXPECT_EQ(got, second);
    // Still maximised: nothing moved yet.
    ASSERT_TRUE(x_visible_rect(window, &seen));
    EXPECT_FALSE(seen == second);

    gtk_window_unmaximize(window);
    ASSERT_TRUE(pump_until([&] {
        return !(gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED)
            && x_visible_rect(window, &seen) && seen == second;
    })) << "restored to " << seen;
}

TEST_F(WindowGeometry, WindowTrackedFromTheStartKnowsItsRectWhenMaximised)
{
    if (!has_window_manager())
        GTEST_SKIP() << "maximising needs a window manager";
    // No rectangle was ever set: the window manager chose the place.
    window = new_dialog_window();
    gtk_window_set_default_size(window, 333, 177);
    ui::track_normal_frame_rect(window);
    gtk_widget_show_all(GTK_WIDGET(window));
    RECT placed{};
    ASSERT_TRUE(pump_until([&] { return x_visible_rect(window, &placed); }));
    // Let the window settle where it was put before maximising.
    RECT now{};
    ASSERT_TRUE(pump_until([&] {
        return ui::get_normal_frame_rect(window, &now) && x_visible_rect(window, &placed) && now == placed;
    }));

    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window));
    gtk_window_maximize(window);
    RECT seen{};
    ASSERT_TRUE(pump_until([&] {
        return (gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED)
            && x_visible_rect(window, &seen) && !(seen == placed);
    }));
    RECT got{};
    ASSERT_TRUE(ui::get_normal_frame_rect(window, &got));
    EXPECT_EQ(got, placed);
}

// Plays a window manager that maximises in separate steps (a move to the
// screen's corner, then the screen's size) and announces the state only
// after both: neither step is the window's normal rectangle.
TEST_F(WindowGeometry, StepsOfAMaximiseAnnouncedLateAreNotTakenForTheNormalRect)
{
    if (has_window_manager() || std::getenv("ZEMBRA_TEST_ANNOUNCE_FRAME_EXTENTS"))
        GTEST_SKIP() << "the test is the window manager here";
    const RECT want{150, 100, 650, 420};
    window = new_dialog_window();
    ui::set_normal_frame_rect(window, want);
    ASSERT_NO_FATAL_FAILURE(show_at(want));

    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window));
    const Window xid = GDK_WINDOW_XID(gw);
    Screen* screen = DefaultScreenOfDisplay(xdisplay());
    const RECT full{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    const RECT corner{0, 0, want.right - want.left, want.bottom - want.top};
    RECT seen{};
    XMoveWindow(xdisplay(), xid, 0, 0);
    ASSERT_TRUE(pump_until([&] { return x_visible_rect(window, &seen) && seen == corner; })) << seen;
    zembra_test::drain_pending_events();
    XResizeWindow(xdisplay(), xid, static_cast<unsigned>(full.right), static_cast<unsigned>(full.bottom));
    ASSERT_TRUE(pump_until([&] { return x_visible_rect(window, &seen) && seen == full; })) << seen;
    zembra_test::drain_pending_events();

    Atom states[] = {XInternAtom(xdisplay(), "_NET_WM_STATE_MAXIMIZED_VERT", False),
                     XInternAtom(xdisplay(), "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    XChangeProperty(xdisplay(), xid, XInternAtom(xdisplay(), "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(states), 2);
    ASSERT_TRUE(pump_until([&] { return (gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED) != 0; }));
    RECT got{};
    ASSERT_TRUE(ui::get_normal_frame_rect(window, &got));
    EXPECT_EQ(got, want);
}

TEST_F(WindowGeometry, ShadowIsNotPartOfTheRectUnderACompositor)
{
    if (!std::getenv("ZEMBRA_TEST_ANNOUNCE_FRAME_EXTENTS"))
        GTEST_SKIP() << "needs a compositor and frame extents announced";
    const RECT want{200, 150, 700, 450};
    window = new_dialog_window();
    ui::set_normal_frame_rect(window, want);
    ASSERT_NO_FATAL_FAILURE(show_at(want));
    // The run is only worth something if GTK really drew a shadow.
    const frame_extents e = x_frame_extents(window);
    EXPECT_GT(e.left + e.right + e.top + e.bottom, 0);
    RECT got{};
    ASSERT_TRUE(ui::get_normal_frame_rect(window, &got));
    EXPECT_EQ(got, want);
}

TEST(WindowGeometryNoWindow, NothingToReadBeforeRealisingWithoutASetRect)
{
    GtkWindow* window = new_dialog_window();
    RECT got{1, 2, 3, 4};
    EXPECT_FALSE(ui::get_normal_frame_rect(window, &got));
    EXPECT_FALSE(ui::get_normal_frame_rect(window, nullptr));
    gtk_widget_destroy(GTK_WIDGET(window));
}

} // namespace

// With no window manager on the display, announces on the root window what
// a shadow-aware one (mutter, xfwm4, kwin) announces: that it understands
// _GTK_FRAME_EXTENTS. GTK draws shadows around client-side decorated windows
// only then; openbox does not announce it. Nothing manages the windows, so
// where they land is still up to the code under test.
bool announce_frame_extents()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    Window root = DefaultRootWindow(d);
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    Atom extents = XInternAtom(d, "_GTK_FRAME_EXTENTS", False);
    // The check window must name itself; a plain unmapped window will do.
    Window self = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&self), 1);
    XChangeProperty(d, self, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&self), 1);
    XChangeProperty(d, root, supported, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&extents), 1);
    XSync(d, False);
    // The window must outlive this connection's use; keep the connection.
    return true;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("ZEMBRA_TEST_ANNOUNCE_FRAME_EXTENTS") && !announce_frame_extents()) {
        fprintf(stderr, "no X display\n");
        return 2;
    }
    // Settings and themes from the machine must not change the geometry.
    g_setenv("GDK_BACKEND", "x11", TRUE);
    g_setenv("GTK_CSD", "1", TRUE);
    if (!gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "no X display\n");
        return 2;
    }
    if (std::getenv("ZEMBRA_TEST_EXPECT_COMPOSITOR")) {
        const bool composited = pump_until([] { return gdk_screen_is_composited(gdk_screen_get_default()) != FALSE; });
        if (!composited) {
            fprintf(stderr, "the compositor did not come up\n");
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
