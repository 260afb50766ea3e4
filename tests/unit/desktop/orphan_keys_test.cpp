#include "desktop/keys/orphan_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using desktop::keys::gap_keys;
using desktop::keys::surface_entry;

// A key as GDK makes it: 'd'own or 'u'p, its code, the time; shift marks
// the code as a modifier's.
GdkEvent* key(char dir, std::uint16_t code, std::uint32_t time, bool modifier = false)
{
    GdkEvent* e = gdk_event_new(dir == 'd' ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    e->key.hardware_keycode = code;
    e->key.time = time;
    e->key.is_modifier = modifier;
    return e;
}

// The merged keys as "d43 u43 ...", freed.
std::string take(std::vector<GdkEvent*> keys)
{
    std::string out;
    for (GdkEvent* e : keys) {
        out += (out.empty() ? "" : " ") + std::string(e->type == GDK_KEY_PRESS ? "d" : "u") +
               std::to_string(e->key.hardware_keycode);
        gdk_event_free(e);
    }
    return out;
}

constexpr std::uint16_t h = 43, e = 26, l = 46, s = 39, enter = 36, shift = 50;

TEST(MergeHandedOver, KeysGoInTheOrderTypedAndAReleaseAloneGetsItsPressOnlyWhenItWasTypedBetweenTheSurfaces)
{
    struct row {
        const char* what;
        std::vector<GdkEvent*> handed, kept;
        std::optional<surface_entry> entry;
        const char* merged;
    };
    const std::vector<row> rows{
        {"typed between the surfaces: the press before the window's later keys",
         {key('d', l, 110), key('u', l, 120)},
         {key('d', e, 160), key('u', h, 165), key('u', e, 170)},
         surface_entry{100, {}, {{125, 2}}},
         "d46 u46 d43 d26 u43 u26"},
        {"nothing handed over: still after the keys from before the holder",
         {},
         {key('u', l, 90), key('d', e, 160), key('u', h, 165)},
         surface_entry{100, {}, {{105, 0}}},
         "u46 d43 d26 u43"},
        {"the keyboard came back to the holder: the press before the keys typed there since",
         {key('d', s, 130), key('u', s, 135)},
         {key('u', h, 115)},
         surface_entry{100, {}, {{105, 0}, {150, 2}}},
         "d43 u43 d39 u39"},
        {"the key that started it, down as the surface got the keyboard",
         {key('d', l, 110), key('u', l, 120)},
         {key('u', enter, 160)},
         surface_entry{100, {enter}, {{125, 2}}},
         "d46 u46 u36"},
        {"a modifier is never typed", {}, {key('u', shift, 160, true)}, surface_entry{100, {}, {{105, 0}}}, "u50"},
        {"released before the holder had the keyboard", {}, {key('u', h, 90)}, surface_entry{100, {}, {{105, 0}}},
         "u43"},
        {"pressed in the window itself",
         {},
         {key('d', h, 150), key('u', h, 160)},
         surface_entry{100, {}, {{105, 0}}},
         "d43 u43"},
        {"pressed on the holder's surface, released in the window",
         {key('d', h, 110)},
         {key('u', h, 160)},
         surface_entry{100, {}, {{125, 1}}},
         "d43 u43"},
        {"no Wayland surface held the keyboard (the X grab)",
         {key('d', l, 110), key('u', l, 120)},
         {key('u', h, 160)},
         std::nullopt,
         "d46 u46 u43"},
        {"one press for a release heard twice",
         {},
         {key('u', h, 160), key('u', h, 170)},
         surface_entry{100, {}, {{105, 0}}},
         "d43 u43 u43"},
    };
    for (const row& r : rows)
        EXPECT_EQ(take(gap_keys().merge(r.handed, r.kept, r.entry)), r.merged) << r.what;
}

} // namespace

// Which of the releases heard after the handover get a press first: "d43"
// for a release of 43 answered with its press, "-" for none.
std::string later(std::vector<GdkEvent*> kept, const surface_entry& entry, std::vector<GdkEvent*> heard)
{
    gap_keys gap;
    take(gap.merge({}, std::move(kept), entry));
    std::string out;
    for (GdkEvent* key : heard) {
        GdkEvent* press = gap.press_for(key);
        out += std::string(out.empty() ? "" : " ") + (press ? "d" + std::to_string(press->key.hardware_keycode) : "-");
        if (press)
            gdk_event_free(press);
        gdk_event_free(key);
    }
    return out;
}

TEST(MergeHandedOver, AReleaseAfterTheHandoverGetsItsPressOnlyBeforeAnyKeyTypedIntoTheWindow)
{
    const surface_entry entry{100, {enter}, {{105, 0}}};
    EXPECT_EQ(later({}, entry, {key('u', h, 150), key('d', e, 160), key('u', e, 170)}), "d43 - -");
    // The key that started it, a modifier, and a key of a later start.
    EXPECT_EQ(later({}, entry, {key('u', enter, 150), key('u', shift, 152, true), key('u', l, 5000)}), "- - -");
    // A key typed into the window: what comes after it is in its turn.
    EXPECT_EQ(later({}, entry, {key('d', e, 140), key('u', h, 150)}), "- -");
    EXPECT_EQ(later({key('d', e, 140)}, entry, {key('u', h, 150)}), "-");
    // Kept from before the holder's surface lost the keyboard: still open.
    EXPECT_EQ(later({key('d', e, 90), key('u', e, 95)}, entry, {key('u', h, 150)}), "d43");
    GdkEvent* alone = key('u', h, 150);
    EXPECT_EQ(gap_keys().press_for(alone), nullptr) << "no handover from a Wayland surface";
    gdk_event_free(alone);
}

// GDK copies and frees its events with the display's help.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
