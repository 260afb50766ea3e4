#include "desktop/keys/orphan_keys.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>
#include <set>

namespace desktop::keys {
namespace {

bool earlier(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }
bool earlier(const GdkEvent* a, std::uint32_t b) { return earlier(a->key.time, b); }
bool earlier(const GdkEvent* a, const GdkEvent* b) { return earlier(a->key.time, b->key.time); }

} // namespace

bool gap_keys::typed_between(const GdkEvent* key) const
{
    // A release from before the holder had the keyboard is that of a key
    // pressed before the start.
    const std::uint16_t code = key->key.hardware_keycode;
    return key->type == GDK_KEY_RELEASE && !m_pressed.count(code) &&
           std::find(m_entry->down.begin(), m_entry->down.end(), code) == m_entry->down.end() &&
           !key->key.is_modifier && !earlier(key, m_entry->time);
}

GdkEvent* gap_keys::rebuild(const GdkEvent* release)
{
    GdkEvent* press = gdk_event_copy(release);
    press->type = GDK_KEY_PRESS;
    m_pressed.insert(release->key.hardware_keycode);
    g_debug("key %u reached the dialog only as its release, its press between the surfaces: the press is rebuilt",
            release->key.hardware_keycode);
    return press;
}

std::vector<GdkEvent*> gap_keys::merge(std::vector<GdkEvent*> handed, std::vector<GdkEvent*> kept,
                                       const std::optional<surface_entry>& entry)
{
    m_entry = entry;
    m_pressed.clear();
    m_open = false;
    for (const GdkEvent* key : handed)
        if (key->type == GDK_KEY_PRESS)
            m_pressed.insert(key->key.hardware_keycode);
    std::vector<std::pair<GdkEvent*, const GdkEvent*>> rebuilt; // each with its release
    if (entry) {
        m_lastLeft = entry->leaves.empty() ? entry->time : entry->leaves.back().time;
        // Open while no key typed into the window since the holder's surface
        // last lost the keyboard.
        m_open = true;
        for (const GdkEvent* key : kept) {
            if (key->type == GDK_KEY_PRESS) {
                m_pressed.insert(key->key.hardware_keycode);
                m_open = m_open && earlier(key, m_lastLeft);
            } else if (typed_between(key))
                rebuilt.emplace_back(rebuild(key), key);
        }
    }
    std::vector<GdkEvent*> merged;
    merged.reserve(handed.size() + kept.size() + rebuilt.size());
    std::merge(handed.begin(), handed.end(), kept.begin(), kept.end(), std::back_inserter(merged),
               [](const GdkEvent* a, const GdkEvent* b) { return earlier(a, b); });
    if (rebuilt.empty())
        return merged;
    std::map<const GdkEvent*, std::size_t> handed_at;
    for (std::size_t i = 0; i < handed.size(); ++i)
        handed_at[handed[i]] = i;
    // Where each goes, in the merged keys as they are now.
    std::vector<std::pair<std::size_t, GdkEvent*>> places;
    for (const auto& [press, release] : rebuilt) {
        surface_entry::leave left{press->key.time, handed.size()};
        for (const surface_entry::leave& l : entry->leaves)
            if (&l == &entry->leaves.front() || !earlier(press, l.time))
                left = l;
        std::size_t at = 0;
        for (; at < merged.size(); ++at) {
            const GdkEvent* key = merged[at];
            const auto h = handed_at.find(key);
            const bool later = h != handed_at.end() ? h->second >= left.handed : !earlier(key, left.time);
            if (later || key == release)
                break;
        }
        press->key.time = at ? merged[at - 1]->key.time : left.time;
        places.emplace_back(at, press);
    }
    // From the back, so that the places ahead stay; in turn where two meet.
    std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = places.rbegin(); it != places.rend(); ++it)
        merged.insert(merged.begin() + static_cast<std::ptrdiff_t>(it->first), it->second);
    return merged;
}

GdkEvent* gap_keys::press_for(const GdkEvent* key)
{
    // The press went between the surfaces just before the window had the
    // keyboard, ahead of every key typed into it since; a key pressed there
    // ends that, and so does a release long after.
    if (!m_open)
        return nullptr;
    if (key->type == GDK_KEY_PRESS || earlier(m_lastLeft + between_surfaces_ms, key->key.time)) {
        m_open = false;
        return nullptr;
    }
    return typed_between(key) ? rebuild(key) : nullptr;
}

} // namespace desktop::keys
