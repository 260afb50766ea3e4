// SetTimer and KillTimer as GLib timeouts keyed by window and id, and the
// holds that wait for a timer's next tick.
#include "win/window_object.h"

#include <afxwnd.h>

#include <algorithm>

using ui::from_handle;

namespace {

struct timer_ref {
    HWND hwnd;
    UINT_PTR id;
};

gboolean on_timer(gpointer data)
{
    const timer_ref ref = *static_cast<timer_ref*>(data);
    ui::window* w = from_handle(ref.hwnd);
    if (!w)
        return G_SOURCE_REMOVE;
    auto it = w->timers.find(ref.id);
    const guint source = g_source_get_id(g_main_current_source());
    if (it == w->timers.end() || it->second.source != source)
        return G_SOURCE_REMOVE; // killed or replaced meanwhile
    TIMERPROC proc = it->second.proc;
    // What waits for this tick is answered once the tick has been handled.
    std::vector<ui::hold_release> held = std::move(it->second.held);
    it->second.held.clear();

    if (proc)
        proc(ref.hwnd, WM_TIMER, ref.id, static_cast<DWORD>(g_get_monotonic_time() / 1000));
    else
        SendMessageW(ref.hwnd, WM_TIMER, ref.id, 0);

    w = from_handle(ref.hwnd);
    const bool proceed = w && !w->ending && !w->destroying;
    for (auto& release : held)
        release(proceed);

    if (!w)
        return G_SOURCE_REMOVE;
    it = w->timers.find(ref.id);
    return it != w->timers.end() && it->second.source == source ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

} // namespace

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    ui::window* w = from_handle(hWnd);
    if (!w || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ui::timer_entry& entry = w->timers[nIDEvent];
    if (entry.source) {
        g_source_remove(entry.source); // a pending timer of this id is replaced
        entry.source = 0;
    }
    entry.proc = lpTimerFunc;
    if (w->offered_hold) {
        entry.held.push_back(std::move(w->offered_hold->release));
        w->offered_hold->taken = true;
        w->offered_hold.reset();
    }
    const guint interval = std::max<UINT>(uElapse, 10);
    entry.source = g_timeout_add_full(G_PRIORITY_DEFAULT, interval, on_timer,
                                      new timer_ref{hWnd, nIDEvent},
                                      [](gpointer p) { delete static_cast<timer_ref*>(p); });
    return nIDEvent ? nIDEvent : 1;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    ui::window* w = from_handle(hWnd);
    if (!w)
        return FALSE;
    auto it = w->timers.find(uIDEvent);
    if (it == w->timers.end())
        return FALSE;
    ui::timer_entry entry = std::move(it->second);
    w->timers.erase(it);
    if (entry.source)
        g_source_remove(entry.source);
    // No tick will read anything now; let whatever waited go on.
    const bool proceed = !w->ending && !w->destroying;
    for (auto& release : entry.held)
        release(proceed);
    return TRUE;
}

namespace ui {

void end_timers(window* w)
{
    // Nothing may wait for a tick that will not come.
    auto timers = std::move(w->timers);
    w->timers.clear();
    for (auto& [id, t] : timers) {
        if (t.source)
            g_source_remove(t.source);
        for (auto& release : t.held)
            release(false);
    }
    w->offered_hold.reset();
}

hold_offer::hold_offer(HWND hwnd, hold_release release)
    : m_hwnd(hwnd), m_state(std::make_shared<hold_offer_state>())
{
    m_state->release = std::move(release);
    if (window* w = from_handle(hwnd))
        w->offered_hold = m_state;
}

bool hold_offer::withdraw()
{
    if (window* w = from_handle(m_hwnd); w && w->offered_hold == m_state)
        w->offered_hold.reset();
    return m_state->taken;
}

} // namespace ui
