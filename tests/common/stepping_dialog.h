// A dialog whose test body runs as a chain of steps on a real display. A
// short timer asks the current step whether it is done (true) and goes on
// to the next, as many in one tick as say so; after the last the dialog
// ends with IDOK. A generous watchdog ends a test that stalls, with a
// failure and the result gave_up. Each step runs inside the dialog's own
// modal loop, so it may use the window freely.
//
// It serves every dialog class of the layer:
//   zembra_test::stepping_dialog<CDialog> dlg(template_id);
//   class PageDialog : public zembra_test::stepping_dialog<CDHtmlDialog> { ... };
// A derived class keeps its own timers by overriding on_timer.
#pragma once

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace zembra_test {

// What DoModal gives when the watchdog ended the dialog.
constexpr int gave_up = -2;

template <class Base>
class stepping_dialog : public Base {
public:
    // Timer ids the chain uses; a derived class's own timers take others.
    static constexpr UINT_PTR step_timer = 1;
    static constexpr UINT_PTR watchdog_timer = 2;
    static constexpr UINT step_interval_ms = 20;
    static constexpr UINT watchdog_ms = 60000;

    explicit stepping_dialog(UINT template_id) : Base(template_id) {}

    // Each returns true when it is done.
    std::vector<std::function<bool()>> steps;
    // Runs once, as the window is first shown (before it is on the screen).
    std::function<void()> on_first_show;

    using Base::EndDialog;

protected:
    BOOL OnInitDialog() override
    {
        Base::OnInitDialog();
        this->SetTimer(watchdog_timer, watchdog_ms, nullptr);
        this->SetTimer(step_timer, step_interval_ms, nullptr);
        return TRUE;
    }

    // The ticks of timers other than the chain's own.
    virtual void on_timer(UINT_PTR) {}

    void OnShowWindow(BOOL bShow, UINT nStatus)
    {
        if (bShow && on_first_show) {
            const std::function<void()> first = std::move(on_first_show);
            on_first_show = nullptr;
            first();
        }
        Base::OnShowWindow(bShow, nStatus);
    }

    void OnTimer(UINT_PTR id)
    {
        if (id == watchdog_timer) {
            ADD_FAILURE() << "gave up at step " << m_step << " of " << steps.size();
            m_ended = true;
            EndDialog(gave_up);
            return;
        }
        if (id != step_timer) {
            on_timer(id);
            return;
        }
        // A step that waits on the main loop itself must not be entered again
        // by the next tick, and nothing runs once the dialog has ended.
        if (m_in_step || m_ended)
            return;
        m_in_step = true;
        while (!m_ended && m_step < steps.size() && steps[m_step]())
            ++m_step;
        m_in_step = false;
        if (!m_ended && m_step == steps.size()) {
            m_ended = true;
            EndDialog(IDOK);
        }
    }

    DECLARE_MESSAGE_MAP()

private:
    std::size_t m_step = 0;
    bool m_in_step = false;
    bool m_ended = false;
};

// The map is written out here rather than with BEGIN_MESSAGE_MAP, whose
// definitions cannot carry a template's parameter list.
template <class Base>
const AFX_MSGMAP* stepping_dialog<Base>::GetMessageMap() const
{
    return GetThisMessageMap();
}

template <class Base>
const AFX_MSGMAP* stepping_dialog<Base>::GetThisMessageMap()
{
    using ThisClass = stepping_dialog<Base>;
    static const AFX_MSGMAP_ENTRY entries[] = {
        ON_WM_SHOWWINDOW()
        ON_WM_TIMER()
        {0, 0, 0, 0, nullptr},
    };
    static const AFX_MSGMAP map = {&Base::GetThisMessageMap, &entries[0]};
    return &map;
}

} // namespace zembra_test
