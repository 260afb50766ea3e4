// RegisterHotKey and UnregisterHotKey on X11: passive grabs on the root
// window, held by a connection and thread of their own so that a press
// takes the keyboard at once, whatever the main loop is doing.
#include "win/hot_keys.h"
#include "desktop/keys/typed_ahead.h"
#include "win/window_object.h"
#include "desktop/start/bounds.h"
#include "desktop/start/hot_key_grab.h"

#include <gdk/gdkx.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace ui {
namespace {

// RegisterHotKey passes its modifier bits to the grab unconverted, so the two sets must have the
// same values.
static_assert(MOD_ALT == handover::hot_key_modifier::alt && MOD_CONTROL == handover::hot_key_modifier::control &&
              MOD_SHIFT == handover::hot_key_modifier::shift && MOD_WIN == handover::hot_key_modifier::super);

// A null window marks a key whose press goes to thread_handler instead of a WM_HOTKEY. The keysym
// stays in the case the caller gave, though the grab is asked for the lower-case one.
struct registration {
    HWND window = nullptr;
    int id = 0;
    UINT modifiers = 0;
    UINT keysym = 0;
};

struct hot_key_state {
    std::unique_ptr<handover::hot_key_grab> grab;
    std::map<int, registration> keys; // by the grab's id
    // Counts up and is not reused, so a press still queued for a key since unregistered finds no
    // entry instead of a newer key's. It starts at 1 because RegisterHotKey uses 0 for "not
    // found".
    int next_id = 1;
    std::function<void(int)> thread_handler;
    // Whoever clears this decides where the keyboard goes: the handler through take_pressed_keys,
    // or else serve_press once the handler returns.
    bool press_open = false; // the press being handled has not been taken over
    std::uint32_t press_time = 0;
};

hot_key_state& the_hot_keys()
{
    static hot_key_state s;
    return s;
}

// The keys of a press, between the grab's thread, which holds them until
// the main loop claims them, and the main loop, which types them once it
// has. Whichever comes first decides: the thread giving up at its bound
// (then it types them back, and the main loop, late, drops them), or the
// main loop claiming them (then the thread waits to hear whether a window
// took them, and types back only those none did).
struct typed_since_press {
    enum class owner { thread, main_loop, given_up };
    std::vector<handover::typed_key> keys;
    std::mutex lock;
    std::condition_variable changed;
    owner keys_owner = owner::thread;
    std::optional<bool> typed;
};

// On the grab's thread: true when the main loop took the keys.
bool deliver_on_main_loop(const std::vector<handover::typed_key>& keys)
{
    auto job = std::make_shared<typed_since_press>();
    job->keys = keys;
    g_main_context_invoke(nullptr, +[](gpointer data) -> gboolean {
        const std::unique_ptr<std::shared_ptr<typed_since_press>> held(static_cast<std::shared_ptr<typed_since_press>*>(data));
        typed_since_press& job = **held;
        {
            std::lock_guard<std::mutex> guard(job.lock);
            if (job.keys_owner == typed_since_press::owner::given_up) {
                desktop::keys::typed_ahead_given_up();
                return G_SOURCE_REMOVE;
            }
            job.keys_owner = typed_since_press::owner::main_loop;
        }
        const bool typed = desktop::keys::hand_over_typed_ahead(job.keys);
        std::lock_guard<std::mutex> guard(job.lock);
        job.typed = typed;
        job.changed.notify_all();
        return G_SOURCE_REMOVE;
    }, new std::shared_ptr<typed_since_press>(job));
    std::unique_lock<std::mutex> guard(job->lock);
    if (!job->changed.wait_for(guard, std::chrono::milliseconds(handover::hand_over_ms),
                               [&] { return job->keys_owner != typed_since_press::owner::thread; })) {
        job->keys_owner = typed_since_press::owner::given_up;
        return false;
    }
    // Claimed: the keys are the main loop's, which is typing them now; only
    // its word that no window took them gives them back.
    job->changed.wait_for(guard, std::chrono::milliseconds(handover::delivery_ms), [&] { return job->typed.has_value(); });
    return job->typed.value_or(true);
}

void serve_press(const handover::hot_key_grab::press& press)
{
    hot_key_state& s = the_hot_keys();
    const auto it = s.keys.find(press.id);
    // The key may have been unregistered between the press and this call; the keyboard is held all
    // the same and has to be let go.
    if (it == s.keys.end()) {
        s.grab->give_back();
        return;
    }
    // A copy, since the handler may unregister this very key and so erase the entry.
    const registration r = it->second;
    s.press_open = true;
    s.press_time = press.time;
    // Modifiers in the low word, the keysym's low 16 bits in the high one: Ctrl+Alt+a (3 and 0x61)
    // gives 0x00610003.
    const LPARAM lParam = MAKELPARAM(r.modifiers, r.keysym & 0xFFFF);
    if (!r.window) {
        if (s.thread_handler)
            s.thread_handler(r.id);
    } else if (from_handle(r.window)) {
        SendMessageW(r.window, WM_HOTKEY, static_cast<WPARAM>(r.id), lParam);
    }
    if (std::exchange(s.press_open, false) && s.grab)
        s.grab->give_back();
}

// Made at the first registration, on the display GDK uses. The press callback only queues a heap
// copy for the main loop, so the table of keys is not touched from the grab's thread.
handover::hot_key_grab* grab()
{
    hot_key_state& s = the_hot_keys();
    if (!s.grab) {
        GdkDisplay* display = gdk_display_get_default();
        s.grab = std::make_unique<handover::hot_key_grab>(gdk_display_get_name(display), [](handover::hot_key_grab::press press) {
            // Ahead of whatever else the main loop has to do: a person waits.
            g_main_context_invoke_full(nullptr, G_PRIORITY_HIGH, +[](gpointer data) -> gboolean {
                serve_press(*static_cast<handover::hot_key_grab::press*>(data));
                return G_SOURCE_REMOVE;
            }, new handover::hot_key_grab::press(press), +[](gpointer data) {
                delete static_cast<handover::hot_key_grab::press*>(data);
            });
        });
    }
    return s.grab.get();
}

} // namespace

// Has to hold before grab() is called, which uses the default display unchecked.
bool hot_keys_supported()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
}

std::function<void(std::uint32_t)> take_typed_ahead_since_press()
{
    hot_key_state& s = the_hot_keys();
    if (!std::exchange(s.press_open, false) || !s.grab)
        return [](std::uint32_t) {};
    return [](std::uint32_t window) {
        handover::hot_key_grab* g = the_hot_keys().grab.get();
        if (!g)
            return;
        if (window)
            g->hand_to(window, deliver_on_main_loop);
        else
            g->give_back();
    };
}

// Stays at the last served press's time after its handler returns; 0 before the first.
std::uint32_t press_time() { return the_hot_keys().press_time; }

void on_thread_hot_key(std::function<void(int id)> handler) { the_hot_keys().thread_handler = std::move(handler); }

} // namespace ui

BOOL WINAPI RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk)
{
    if (hWnd && !ui::from_handle(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!ui::hot_keys_supported()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Drops MOD_NOREPEAT and other flags, so they neither reach the grab nor tell two combinations
    // apart below.
    const UINT modifiers = fsModifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN);
    ui::hot_key_state& s = ui::the_hot_keys();
    int grab_id = 0;
    // This program's own keys are checked before the grab is asked. Case is ignored: Ctrl with
    // keysym 0x41 (A) clashes with Ctrl and 0x61 (a).
    for (const auto& [key, r] : s.keys) {
        if (r.window == hWnd && r.id == id)
            grab_id = key;
        else if (r.modifiers == modifiers && gdk_keyval_to_lower(r.keysym) == gdk_keyval_to_lower(vk)) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    // Windows refuses an id the window has registered already.
    if (grab_id) {
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    grab_id = s.next_id++;
    switch (ui::grab()->add(grab_id, gdk_keyval_to_lower(vk), modifiers)) {
    case handover::hot_key_grab::outcome::grabbed:
        // Entered only once the grab is had, so the failing cases have nothing to undo.
        s.keys[grab_id] = ui::registration{hWnd, id, modifiers, vk};
        return TRUE;
    case handover::hot_key_grab::outcome::taken:
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    case handover::hot_key_grab::outcome::no_such_key:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    case handover::hot_key_grab::outcome::no_display:
        break;
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL WINAPI UnregisterHotKey(HWND hWnd, int id)
{
    ui::hot_key_state& s = ui::the_hot_keys();
    for (auto it = s.keys.begin(); it != s.keys.end(); ++it)
        if (it->second.window == hWnd && it->second.id == id) {
            // The grab knows the key by the map's id, not the caller's, so it is told before the
            // entry goes.
            if (s.grab)
                s.grab->remove(it->first);
            s.keys.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
}
