// Holds on a window's next timer tick.
//
// Something that must not go on before the program has acted on it (the web
// view's navigation, whose submitted form the program reads on the timer it
// arms) offers a hold on the window, then sends the message that may arm a
// timer. A SetTimer on that window while the offer stands takes the hold:
// it is answered once that timer's next tick has been handled, with true
// when the window is still there and not closing, false otherwise. KillTimer
// and the window's destruction answer a taken hold too, so it is answered
// exactly once. An offer that no SetTimer took is the offerer's to answer.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace ui {

// Called once: true to go on, false to refuse.
using hold_release = std::function<void(bool proceed)>;

struct hold_offer_state {
    hold_release release;
    bool taken = false;
};

class hold_offer {
public:
    // Offers release to the next SetTimer on hwnd, replacing an earlier
    // offer there.
    hold_offer(HWND hwnd, hold_release release);
    hold_offer(const hold_offer&) = delete;
    hold_offer& operator=(const hold_offer&) = delete;
    ~hold_offer() { withdraw(); }

    // Ends the offer. True when a SetTimer took the hold (the timer answers
    // it), false when none did (the caller answers it).
    bool withdraw();

private:
    HWND m_hwnd;
    std::shared_ptr<hold_offer_state> m_state;
};

} // namespace ui
