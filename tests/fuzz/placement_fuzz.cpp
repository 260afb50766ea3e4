// The stored window position, from the profile file to the rectangle the
// window gets: any file reads as GLib's key files read it, the
// "left,top,right,bottom" text becomes a rectangle that is in sight on every
// monitor layout without overflowing, and writing it back keeps everything
// else in the file.
#include "gtk/app_profile.h"
#include "win/placement_rules.h"

#include "platform/win32/glib_ptr.h"
#include "platform/win32/wide_text.h"
#include "support/text.h"

#include "tests/fuzz/fuzz_input.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using win32::gchar_ptr;

struct key_file_deleter {
    void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
using key_file_ptr = std::unique_ptr<GKeyFile, key_file_deleter>;

const wchar_t section[] = L"Settings";
const wchar_t entry[] = L"WndPos";

ui::app_profile profile;
std::string config_home;

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::vector<RECT> usable(const std::vector<RECT>& areas)
{
    std::vector<RECT> out;
    for (const RECT& a : areas)
        if (a.right > a.left && a.bottom > a.top)
            out.push_back(a);
    return out;
}

void check_fit(const RECT& wanted, const std::vector<RECT>& areas, SIZE minimum)
{
    const RECT fitted = ui::fit_to_work_areas(wanted, areas, minimum);
    const std::vector<RECT> real = usable(areas);
    if (real.empty()) {
        FUZZ_CHECK(fitted == wanted);
        return;
    }
    FUZZ_CHECK(fitted.right >= fitted.left && fitted.bottom >= fitted.top);
    const std::int64_t width = std::int64_t{fitted.right} - fitted.left;
    const std::int64_t height = std::int64_t{fitted.bottom} - fitted.top;

    // The middle of the title bar is on a work area.
    const std::int64_t title_x = fitted.left + width / 2;
    FUZZ_CHECK(std::any_of(real.begin(), real.end(), [&](const RECT& a) {
        return title_x >= a.left && title_x < a.right && fitted.top >= a.top && fitted.top < a.bottom;
    }));

    // At least the minimum size, unless no work area is that large; never
    // larger than the largest work area, unless it was already so large.
    const std::int64_t grown_width =
        std::max<std::int64_t>({std::int64_t{wanted.right} - wanted.left, minimum.cx, 0});
    const std::int64_t grown_height =
        std::max<std::int64_t>({std::int64_t{wanted.bottom} - wanted.top, minimum.cy, 0});
    std::int64_t widest = 0, tallest = 0, narrowest = INT64_MAX, lowest = INT64_MAX;
    for (const RECT& a : real) {
        widest = std::max<std::int64_t>(widest, std::int64_t{a.right} - a.left);
        tallest = std::max<std::int64_t>(tallest, std::int64_t{a.bottom} - a.top);
        narrowest = std::min<std::int64_t>(narrowest, std::int64_t{a.right} - a.left);
        lowest = std::min<std::int64_t>(lowest, std::int64_t{a.bottom} - a.top);
    }
    FUZZ_CHECK(width <= std::max(widest, grown_width) && height <= std::max(tallest, grown_height));
    FUZZ_CHECK(width >= std::min(grown_width, narrowest) && height >= std::min(grown_height, lowest));

    // A rectangle wholly on one work area stays as it is.
    const std::int64_t grown_right = wanted.left + grown_width, grown_bottom = wanted.top + grown_height;
    const bool on_one = std::any_of(real.begin(), real.end(), [&](const RECT& a) {
        return wanted.left >= a.left && grown_right <= a.right && wanted.top >= a.top && grown_bottom <= a.bottom;
    });
    if (on_one)
        FUZZ_CHECK(fitted == (RECT{wanted.left, wanted.top, static_cast<LONG>(grown_right),
                                   static_cast<LONG>(grown_bottom)}));

    // What it gives is already in place, so that storing and restoring does
    // not drift. (A work area smaller than the window's smallest size, which
    // no real monitor is, makes it grow again and go elsewhere.)
    if (narrowest >= minimum.cx && lowest >= minimum.cy)
        FUZZ_CHECK(ui::fit_to_work_areas(fitted, areas, minimum) == fitted);
}

// The monitor layouts every stored rectangle is tried on: one screen with a
// panel, two side by side at different heights, one left of the origin, and
// one made of the numbers stored after the rectangle.
std::vector<std::vector<RECT>> layouts(const std::vector<std::int32_t>& numbers)
{
    std::vector<std::vector<RECT>> out = {
        {{0, 27, 1920, 1080}},
        {{0, 0, 1920, 1080}, {1920, -200, 3200, 824}},
        {{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}},
    };
    std::vector<RECT> stored;
    for (std::size_t i = 4; i + 3 < numbers.size() && stored.size() < 4; i += 4)
        stored.push_back(RECT{numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]});
    out.push_back(stored);
    return out;
}

key_file_ptr parse(const std::string& bytes)
{
    key_file_ptr file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), bytes.data(), bytes.size(),
                                   static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                   nullptr))
        return nullptr;
    return file;
}

std::string contents(const std::string& path)
{
    gchar* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr))
        return "(unreadable)";
    gchar_ptr owned(raw);
    return std::string(raw, length);
}

std::string without_closing_returns(const char* value)
{
    std::string text = value ? value : "";
    while (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

// Stores value and checks that it reads back, and that every other entry
// of the file as it was is still there with its value.
void check_write(const std::string& before, const std::wstring& value)
{
    const std::string path = profile.file_path();
    const std::string bad = path + ".bad";
    g_unlink(bad.c_str());
    FUZZ_CHECK(g_file_set_contents(path.c_str(), before.data(), static_cast<gssize>(before.size()), nullptr));

    FUZZ_CHECK(profile.write_string(section, entry, value));
    // GLib writes a form feed at the start of a value as it is and then
    // reads past it as white space; the program stores only numbers.
    if (value.empty() || value.front() != L'\f')
        FUZZ_CHECK(profile.get_string(section, entry, L"(none)") == zembra_fuzz::scalars_only(value));

    const key_file_ptr old_file = parse(before);
    const key_file_ptr new_file = parse(contents(path));
    FUZZ_CHECK(new_file != nullptr);
    if (!old_file) {
        // What did not parse is kept beside it, byte for byte.
        FUZZ_CHECK(contents(bad) == before);
        return;
    }
    FUZZ_CHECK(!g_file_test(bad.c_str(), G_FILE_TEST_EXISTS));
    gsize group_count = 0;
    gchar** groups = g_key_file_get_groups(old_file.get(), &group_count);
    for (gsize g = 0; g < group_count; ++g) {
        gchar** keys = g_key_file_get_keys(old_file.get(), groups[g], nullptr, nullptr);
        for (gchar** key = keys; key && *key; ++key) {
            if (g_strcmp0(groups[g], "Settings") == 0 && g_strcmp0(*key, "WndPos") == 0)
                continue;
            gchar_ptr old_value(g_key_file_get_value(old_file.get(), groups[g], *key, nullptr));
            gchar_ptr new_value(g_key_file_get_value(new_file.get(), groups[g], *key, nullptr));
            FUZZ_CHECK(new_value != nullptr);
            // GLib reads a carriage return at the end of a line as part of
            // its end, so each time a file is written back a stray one at the
            // end of a value goes; the rest is kept.
            FUZZ_CHECK(without_closing_returns(old_value.get()) == without_closing_returns(new_value.get()));
        }
        g_strfreev(keys);
    }
    g_strfreev(groups);
}

void remove_config_home()
{
    const std::string path = profile.file_path();
    g_unlink(path.c_str());
    g_unlink((path + ".bad").c_str());
    gchar_ptr dir(g_path_get_dirname(path.c_str()));
    g_rmdir(dir.get());
    g_rmdir(config_home.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A configuration folder of its own, before GLib first looks for one;
    // in memory where there is such a place, since every profile write
    // waits for the disk.
    const bool shm = g_file_test("/dev/shm", G_FILE_TEST_IS_DIR) && g_access("/dev/shm", W_OK) == 0;
    gchar_ptr dir(g_build_filename(shm ? "/dev/shm" : g_get_tmp_dir(), "zembra-fuzz-XXXXXX", nullptr));
    if (!g_mkdtemp(dir.get()))
        std::abort();
    config_home = dir.get();
    g_setenv("XDG_CONFIG_HOME", config_home.c_str(), TRUE);
    profile.set_registry_key(L"Varnholt Software", L"Zembra");
    gchar_ptr folder(g_path_get_dirname(profile.file_path().c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0)
        std::abort();
    std::atexit(remove_config_home);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = profile.file_path();
    FUZZ_CHECK(g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr));

    // Read as GLib reads the file, the default when it does not parse.
    const std::wstring text = profile.get_string(section, entry, L"(none)");
    std::wstring expected = L"(none)";
    if (const key_file_ptr file = parse(bytes)) {
        gchar_ptr value(g_key_file_get_string(file.get(), "Settings", "WndPos", nullptr));
        if (value)
            expected = win32::utf8_to_wide(value.get());
    }
    FUZZ_CHECK(text == expected);

    const std::vector<std::int32_t> numbers = zeph::split_ints(text, L",");
    if (numbers.size() >= 4) {
        const RECT wanted{numbers[0], numbers[1], numbers[2], numbers[3]};
        for (const std::vector<RECT>& areas : layouts(numbers)) {
            check_fit(wanted, areas, SIZE{300, 200});
            check_fit(wanted, areas, SIZE{1, 1});
        }
        // Stored as the window then is, it reads back the same.
        const RECT fitted = ui::fit_to_work_areas(wanted, layouts(numbers).front(), SIZE{300, 200});
        const std::wstring stored =
            zeph::join_ints({fitted.left, fitted.top, fitted.right, fitted.bottom}, L",");
        check_write(bytes, stored);
        const std::vector<std::int32_t> again = zeph::split_ints(profile.get_string(section, entry, L""), L",");
        FUZZ_CHECK((again == std::vector<std::int32_t>{fitted.left, fitted.top, fitted.right, fitted.bottom}));
    } else {
        // Any text at all is kept as it was given (a C string: up to a NUL).
        std::wstring value = zembra_fuzz::wide_from_bytes(data, size);
        value.erase(std::find(value.begin(), value.end(), L'\0'), value.end());
        check_write(bytes, value);
    }
    return 0;
}
