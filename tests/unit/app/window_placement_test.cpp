// window_placement against a real profile file (a GLib key file in a private
// config folder) and real windows on the X display the test runs on.
#include "window_placement.h"
#include "tests/common/files.h"
#include "tests/common/param_names.h"
#include "tests/common/stepping_dialog.h"
#include "tests/common/temp_dir.h"

#include <afxwin.h>
#include <ui_resources.h>

#include <gtest/gtest.h>
// After gtest: Xlib defines None as a macro.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr UINT test_dialog_id = 901;

const ui::dialog_template templates[] = {{
    test_dialog_id, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_FIXEDSYS, 0, 0, 0, 200, 100,
    L"Placement test", L"MS Shell Dlg", 8, 400, false, 1, nullptr, 0,
}};

fs::path g_config_dir;

using zembra_test::read_file;
using zembra_test::write_file;

// The value as another reader of the key file sees it, or "<none>".
std::string stored(const fs::path& file, const char* group, const char* key)
{
    GKeyFile* kf = g_key_file_new();
    std::string result = "<none>";
    if (g_key_file_load_from_file(kf, file.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
        if (gchar* v = g_key_file_get_value(kf, group, key, nullptr)) {
            result = v;
            g_free(v);
        }
    }
    g_key_file_free(kf);
    return result;
}

bool have_window_manager()
{
    GdkScreen* screen = gdk_screen_get_default();
    return GDK_IS_X11_SCREEN(screen) &&
           std::string(gdk_x11_screen_get_window_manager_name(screen)) != "unknown";
}

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp(L"Zembra") {}
    using CWinApp::SetRegistryKey;
};

RECT rect(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

bool same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text_of(const RECT& r)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%ld,%ld,%ld,%ld", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom));
    return buf;
}

// Each test has a profile of its own: its own registry key, so its own file.
class Placement : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        const std::wstring key = L"Varnholt Test " + std::wstring(name.begin(), name.end());
        app.SetRegistryKey(key.c_str());
        file = g_config_dir / ("Varnholt Test " + name) / "Zembra.conf";
        fs::remove_all(file.parent_path());
    }

    void store(const std::string& key_file_text) { write_file(file, key_file_text); }

    TestApp app;
    fs::path file;
};

// A record whose every field holds a mark, so that a change shows.
window_placement marked()
{
    window_placement wp;
    wp.flags = 0x5A;
    wp.showCmd = 7;
    wp.ptMinPosition = POINT{-3, -4};
    wp.ptMaxPosition = POINT{5, 6};
    wp.rcNormalPosition = rect(11, 12, 13, 14);
    return wp;
}

void expect_unchanged_but_rect(const window_placement& wp)
{
    EXPECT_EQ(wp.length, 44u);
    EXPECT_EQ(wp.flags, 0x5Au);
    EXPECT_EQ(wp.showCmd, 7u);
    EXPECT_EQ(wp.ptMinPosition.x, -3);
    EXPECT_EQ(wp.ptMinPosition.y, -4);
    EXPECT_EQ(wp.ptMaxPosition.x, 5);
    EXPECT_EQ(wp.ptMaxPosition.y, 6);
}

TEST(WindowPlacementRecord, ConstructedForTheWin32Calls)
{
    const window_placement wp;
    EXPECT_EQ(wp.length, 44u);
    EXPECT_EQ(wp.flags, 0u);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(wp.ptMinPosition.x, 0);
    EXPECT_EQ(wp.ptMinPosition.y, 0);
    EXPECT_EQ(wp.ptMaxPosition.x, 0);
    EXPECT_EQ(wp.ptMaxPosition.y, 0);
    EXPECT_TRUE(same(wp.rcNormalPosition, rect(0, 0, 0, 0)));
}

struct load_case {
    const char* name;
    const char* file_text; // nullptr: no file at all
    bool read;
    RECT expected; // when read
};

const load_case load_cases[] = {
    {"four_numbers", "[Settings]\nWndPos=10,20,300,400\n", true, {10, 20, 300, 400}},
    {"three_numbers", "[Settings]\nWndPos=10,20,300\n", false, {}},
    {"five_numbers_use_the_first_four", "[Settings]\nWndPos=10,20,300,400,500\n", true, {10, 20, 300, 400}},
    {"not_numbers_are_zero", "[Settings]\nWndPos=a,b,c,d\n", true, {0, 0, 0, 0}},
    {"empty_first_piece_is_zero", "[Settings]\nWndPos=,20,300,400\n", true, {0, 20, 300, 400}},
    {"trailing_separator", "[Settings]\nWndPos=10,20,300,400,\n", true, {10, 20, 300, 400}},
    {"trailing_separator_adds_no_fourth", "[Settings]\nWndPos=10,20,300,\n", false, {}},
    {"negative", "[Settings]\nWndPos=-50,-20,400,300\n", true, {-50, -20, 400, 300}},
    {"empty_value", "[Settings]\nWndPos=\n", false, {}},
    {"no_file", nullptr, false, {}},
    {"no_entry", "[Settings]\nOther=1,2,3,4\n", false, {}},
    // The entry comes first in load's arguments, the section first in the
    // profile's: swapped names must not find this.
    {"names_swapped_in_the_file", "[WndPos]\nSettings=10,20,300,400\n", false, {}},
    {"corrupt_file", "WndPos=10,20,300,400\n[Settings\n\x01\x02", false, {}},
    {"other_groups_around", "# mine\n[A]\nx=1\n[Settings]\nFoo=bar\nWndPos=1,2,3,4\n[Z]\ny=2\n", true, {1, 2, 3, 4}},
};

class Load : public Placement, public ::testing::WithParamInterface<load_case> {};

TEST_P(Load, ReadsTheStoredText)
{
    const load_case& c = GetParam();
    if (c.file_text)
        store(c.file_text);
    window_placement wp = marked();
    const bool read = wp.load(L"WndPos", L"Settings");
    EXPECT_EQ(read, c.read);
    expect_unchanged_but_rect(wp);
    const RECT want = c.read ? c.expected : rect(11, 12, 13, 14);
    EXPECT_TRUE(same(wp.rcNormalPosition, want)) << text_of(wp.rcNormalPosition) << " != " << text_of(want);
}

INSTANTIATE_TEST_SUITE_P(Texts, Load, ::testing::ValuesIn(load_cases), zembra_test::row_name{});

TEST_F(Placement, UnreadableProfileReadsAsNothingStored)
{
    // A folder where the file should be cannot be read, even by root.
    fs::create_directories(file);
    window_placement wp = marked();
    EXPECT_FALSE(wp.load(L"WndPos", L"Settings"));
    EXPECT_TRUE(same(wp.rcNormalPosition, rect(11, 12, 13, 14)));
}

// ---- On real windows -------------------------------------------------------

// The placement tests' dialog: the shared chain of steps, and what they ask
// of the window's normal rectangle.
class StepDialog : public zembra_test::stepping_dialog<CDialog> {
public:
    StepDialog() : stepping_dialog(test_dialog_id) {}

    HWND seen = nullptr;

    // The window's normal rectangle once the layer reports it at want in
    // the normal state.
    bool normal_at(const RECT& want)
    {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        return GetWindowPlacement(&wp) && wp.showCmd == SW_SHOWNORMAL && same(wp.rcNormalPosition, want);
    }
    // True once the normal rectangle has stayed the same over three ticks
    // of the step timer while the window is visible.
    bool steady()
    {
        const RECT now = normal_rect();
        if (!::IsWindowVisible(m_hWnd) || !same(now, m_last))
            m_steady_ticks = 0;
        else
            ++m_steady_ticks;
        m_last = now;
        return m_steady_ticks >= 3;
    }
    RECT normal_rect()
    {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(&wp);
        return wp.rcNormalPosition;
    }

protected:
    BOOL OnInitDialog() override
    {
        stepping_dialog::OnInitDialog();
        seen = m_hWnd;
        return TRUE;
    }

private:
    RECT m_last{};
    int m_steady_ticks = 0;
};

struct window_case {
    const char* name;
    RECT stored;
    RECT moved_to;
};

// Rectangles on the 1280x1024 test screen; negative ones only without a
// window manager, which may keep windows on the screen.
const window_case window_cases[] = {
    {"on_screen", {100, 80, 672, 386}, {210, 150, 750, 500}},
    {"odd_sizes", {33, 47, 434, 372}, {7, 9, 608, 410}},
    // Partly off the left edge, title bar on the screen: applied as stored
    // (one wholly out of sight is moved in; see the end-to-end tests).
    {"negative", {-50, 20, 400, 300}, {-120, 30, 330, 260}},
};

class OnWindow : public Placement, public ::testing::WithParamInterface<window_case> {};

TEST_P(OnWindow, RestoreAppliesTheStoredRectAndSaveWritesTheWindowsRect)
{
    const window_case& c = GetParam();
    if (c.stored.left < 0 && have_window_manager())
        GTEST_SKIP() << "the window manager keeps windows on the screen";
    store("# kept\n[Before]\nkey=value with spaces\n[Settings]\nWndPos=" + text_of(c.stored) +
          "\nOther=keep me\n[After]\nn=42\n");

    window_placement wp;
    bool restored = false, saved = false;
    std::string written;
    StepDialog dlg;
    dlg.on_first_show = [&] { restored = wp.restore(&dlg, L"WndPos", L"Settings"); };
    dlg.steps = {
        [&] { return dlg.normal_at(c.stored); },
        [&] {
            // Somewhere else, as a person would drag it: save must read the
            // window, not give back what it loaded.
            WINDOWPLACEMENT to{};
            to.length = sizeof to;
            to.showCmd = SW_SHOWNORMAL;
            to.rcNormalPosition = c.moved_to;
            dlg.SetWindowPlacement(&to);
            return true;
        },
        [&] { return dlg.normal_at(c.moved_to); },
        [&] {
            saved = wp.save(&dlg, L"WndPos", L"Settings");
            written = stored(file, "Settings", "WndPos");
            return true;
        },
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(saved);
    EXPECT_EQ(written, text_of(c.moved_to));
    EXPECT_TRUE(same(wp.rcNormalPosition, c.moved_to));
    // Everything else in the file is still there.
    EXPECT_EQ(stored(file, "Before", "key"), "value with spaces");
    EXPECT_EQ(stored(file, "Settings", "Other"), "keep me");
    EXPECT_EQ(stored(file, "After", "n"), "42");
    EXPECT_NE(read_file(file).find("# kept"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rects, OnWindow, ::testing::ValuesIn(window_cases), zembra_test::row_name{});

TEST_F(Placement, NothingStoredLeavesTheWindowWhereItWouldBe)
{
    // Where the dialog goes by itself, and where it goes after a restore
    // that found nothing.
    RECT untouched{}, after{};
    bool restored = true;
    {
        StepDialog dlg;
        dlg.steps = {[&] { return dlg.steady(); },
                     [&] {
                         untouched = dlg.normal_rect();
                         return true;
                     }};
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    window_placement wp;
    StepDialog dlg;
    dlg.on_first_show = [&] { restored = wp.restore(&dlg, L"WndPos", L"Settings"); };
    dlg.steps = {[&] { return dlg.steady(); },
                 [&] {
                     after = dlg.normal_rect();
                     return true;
                 }};
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(restored);
    EXPECT_TRUE(same(untouched, after)) << text_of(untouched) << " != " << text_of(after);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Placement, ZeroRectangleIsAppliedWithoutHarm)
{
    store("[Settings]\nWndPos=a,b,c,d\n");
    window_placement wp;
    bool restored = false;
    StepDialog dlg;
    dlg.on_first_show = [&] { restored = wp.restore(&dlg, L"WndPos", L"Settings"); };
    // The window goes to the corner; its size is the smallest it can have.
    dlg.steps = {[&] {
        const RECT r = dlg.normal_rect();
        return IsWindowVisible(dlg.m_hWnd) && r.left == 0 && r.top == 0 && r.right > 0 && r.bottom > 0;
    }};
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(restored);
}

TEST_F(Placement, MaximisedWindowComesBackNormalAtTheStoredRect)
{
    if (!have_window_manager())
        GTEST_SKIP() << "maximising needs a window manager";
    const RECT r = rect(120, 90, 620, 400);
    store("[Settings]\nWndPos=" + text_of(r) + "\n");
    window_placement wp;
    std::string written;
    StepDialog dlg;
    dlg.steps = {
        [&] { return IsWindowVisible(dlg.m_hWnd) != FALSE; },
        [&] {
            dlg.ShowWindow(SW_SHOWMAXIMIZED);
            return true;
        },
        [&] {
            WINDOWPLACEMENT now{};
            now.length = sizeof now;
            return dlg.GetWindowPlacement(&now) && now.showCmd == SW_SHOWMAXIMIZED;
        },
        [&] { return wp.restore(&dlg, L"WndPos", L"Settings"); },
        [&] { return dlg.normal_at(r); },
        [&] {
            dlg.ShowWindow(SW_SHOWMAXIMIZED);
            return true;
        },
        [&] {
            WINDOWPLACEMENT now{};
            now.length = sizeof now;
            return dlg.GetWindowPlacement(&now) && now.showCmd == SW_SHOWMAXIMIZED;
        },
        [&] {
            // Saved while maximised: the normal rectangle, not the screen.
            wp.save(&dlg, L"WndPos", L"Settings");
            written = stored(file, "Settings", "WndPos");
            return true;
        },
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(written, text_of(r));
}

TEST_F(Placement, GoneWindowIsNeitherRestoredNorSaved)
{
    const std::string before = "[Settings]\nWndPos=10,20,300,400\n";
    store(before);
    HWND stale = nullptr;
    {
        StepDialog dlg;
        dlg.steps = {[&] { return IsWindowVisible(dlg.m_hWnd) != FALSE; }};
        EXPECT_EQ(dlg.DoModal(), IDOK);
        stale = dlg.seen;
    }
    ASSERT_NE(stale, nullptr);
    ASSERT_FALSE(IsWindow(stale));

    CWnd gone;
    gone.m_hWnd = stale;
    window_placement wp = marked();
    EXPECT_FALSE(wp.restore(&gone, L"WndPos", L"Settings"));
    EXPECT_FALSE(wp.save(&gone, L"WndPos", L"Settings"));
    gone.m_hWnd = nullptr;
    CWnd never;
    EXPECT_FALSE(wp.restore(&never, L"WndPos", L"Settings"));
    EXPECT_FALSE(wp.save(&never, L"WndPos", L"Settings"));

    EXPECT_EQ(read_file(file), before);
    expect_unchanged_but_rect(wp);
    EXPECT_TRUE(same(wp.rcNormalPosition, rect(11, 12, 13, 14)));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const zembra_test::temp_dir root("zembra-placement-test-");
    g_config_dir = root.path() / "config";
    setenv("XDG_CONFIG_HOME", g_config_dir.c_str(), 1);
    // GLib reads the environment once; the test means nothing unless it
    // agrees on the folder.
    if (fs::path(g_get_user_config_dir()) != g_config_dir) {
        std::fprintf(stderr, "GLib uses %s, expected %s\n", g_get_user_config_dir(), g_config_dir.c_str());
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    ui::register_dialog_templates(templates, std::size(templates));
    return RUN_ALL_TESTS();
}
