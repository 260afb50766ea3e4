// CWnd: message dispatch through the map chain and the window calls.
#include "win/window_object.h"

#include <afxdlg.h>
#include <afxmenu.h>
#include <afxwnd.h>

#include <exception>
#include <vector>

namespace {

struct current_message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages being handled, innermost last; Default() works on the last.
std::vector<current_message>& message_stack()
{
    static std::vector<current_message> stack;
    return stack;
}

struct data_exchange_failure {};

} // namespace

// The handle is pWnd's own: Default() goes back to it through m_hWnd.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    message_stack().push_back({message, wParam, lParam});
    struct pop {
        ~pop() { message_stack().pop_back(); }
    } popper;
    if (message == WM_NCDESTROY) {
        pWnd->OnNcDestroy();
        return 0;
    }
    return pWnd->WindowProc(message, wParam, lParam);
}

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

// End of the window part of the map chain: the only entry is the all-zero terminator, so the
// search goes on to CCmdTarget's map. The tables are static because callers keep pointers to them.
const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    using TheBaseClass = CCmdTarget;
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd::~CWnd()
{
    if (ui::window* w = ui::from_handle(m_hWnd)) {
        w->wnd = nullptr; // no more messages for a dead object
        ::DestroyWindow(m_hWnd);
    }
}

// No temporary wrapper is made for a window without an attached object; the result is then null,
// so callers must test it.
CWnd* CWnd::FromHandle(HWND hWnd) { return FromHandlePermanent(hWnd); }

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    ui::window* w = ui::from_handle(hWnd);
    return w ? w->wnd : nullptr;
}

// Links both ways: the object learns its handle, and the window record points back to the object
// so that messages can find it. An earlier owner in w->wnd is overwritten without a check;
// SubclassDlgItem tests for one first.
void CWnd::Attach(HWND hWnd)
{
    m_hWnd = hWnd;
    if (ui::window* w = ui::from_handle(hWnd))
        w->wnd = this;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    // A control's colour query goes to the control first (reflection).
    if (message == WM_CTLCOLOR || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) {
        // The separate colour messages are consecutive, so the distance from the first is the
        // control type: WM_CTLCOLORBTN (0x0135) minus WM_CTLCOLORMSGBOX (0x0132) gives 3, which is
        // CTLCOLOR_BTN.
        const UINT type = message == WM_CTLCOLOR ? HIWORD(lParam) : message - WM_CTLCOLORMSGBOX;
        HWND child = message == WM_CTLCOLOR ? nullptr : reinterpret_cast<HWND>(lParam);
        if (CWnd* c = FromHandlePermanent(child); c && c != this) {
            LRESULT reflected = 0;
            // The reflected number lies outside the range tested above, so the child does not
            // reflect it again. A zero result means the child gave no brush, and the parent's own
            // map is then asked.
            if (c->OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, wParam, type, &reflected) && reflected) {
                if (pResult)
                    *pResult = reflected;
                return TRUE;
            }
        }
    }
    // Without an entry *pResult stays untouched and FALSE sends WindowProc on to DefWindowProc.
    // With one, the handler's result counts even when it is zero.
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), message, wParam);
    if (!entry)
        return FALSE;
    result = entry->pfn(this, wParam, lParam);
    if (pResult)
        *pResult = result;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    if (message_stack().empty())
        return 0;
    // Copied, not referenced: the default handling may send further messages, and their pushes can
    // reallocate the vector.
    const current_message m = message_stack().back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::PostNcDestroy() {}

void CWnd::OnNcDestroy()
{
    // Cleared before PostNcDestroy, so an override already sees an object without a window.
    // Nothing may follow that call, since the override may delete this object.
    m_hWnd = nullptr;
    PostNcDestroy();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

// Returns the icon that was set before for that size, which is what WM_SETICON answers.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

// The record is looked up afresh on each call, so a window destroyed by a handler ends the modal
// loop as surely as one marked ending or destroying.
BOOL CWnd::ContinueModal()
{
    const ui::window* w = ui::from_handle(m_hWnd);
    return w && !w->ending && !w->destroying;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const
{
    if (!lpwndpl)
        return FALSE;
    // The call requires the structure's size to be filled in beforehand.
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(m_hWnd, lpwndpl);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl)
{
    if (!lpwndpl)
        return FALSE;
    // The caller's record is const and its length may be unset, so the size goes into a copy.
    WINDOWPLACEMENT record = *lpwndpl;
    record.length = sizeof(WINDOWPLACEMENT);
    return ::SetWindowPlacement(m_hWnd, &record);
}

// TRUE moves data from the controls to the members, FALSE the other way. A failure stops
// DoDataExchange at that field: fields already exchanged keep their new values, later ones are not
// reached, and the result is FALSE.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    BOOL done = TRUE;
    try {
        // Fail() throws a type that does not derive from std::exception, hence the two handlers.
        // Other exception types pass through, and RunAtEnd is then not reached.
        DoDataExchange(&dx);
    } catch (const data_exchange_failure&) {
        g_debug("UpdateData(%s): a field failed its exchange", bSaveAndValidate ? "TRUE" : "FALSE");
        done = FALSE;
    } catch (const std::exception& e) {
        g_debug("UpdateData(%s): %s", bSaveAndValidate ? "TRUE" : "FALSE", e.what());
        done = FALSE;
    }
    // What the fields before a failure asked for is made all the same.
    dx.RunAtEnd();
    return done;
}

void CDataExchange::Fail() { throw data_exchange_failure{}; }

void CDataExchange::RunAtEnd()
{
    std::vector<std::function<void()>> work;
    // The list is emptied before anything runs, so work queued by one of these calls goes into
    // m_atEnd and cannot disturb the loop; it waits for another RunAtEnd.
    work.swap(m_atEnd);
    for (auto& w : work)
        w();
}

HRESULT CWnd::get_accRole(VARIANT, VARIANT*) { return E_NOTIMPL; }
HRESULT CWnd::get_accValue(VARIANT, BSTR*) { return E_NOTIMPL; }

void CWnd::OnPaint() { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnInitMenu(CMenu*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }

using ui::from_handle;

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (!pParent)
        return FALSE;
    const HWND h = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    ui::window* w = from_handle(h);
    // Refused when the control does not exist, already belongs to another object, or this object
    // already has a window.
    if (!w || w->wnd || m_hWnd)
        return FALSE;
    Attach(h);
    // A static that takes characters once the program has made it
    // interactive (a link) is reachable by click and by Tab, so that it can
    // be used from the keyboard.
    if (ui::is_static(w)) {
        // Asked only after Attach, so that this object's own OnGetDlgCode can answer.
        const LRESULT code = SendMessageW(h, WM_GETDLGCODE, 0, 0);
        // The handler just run may have destroyed the control, so its record is looked up again
        // before use.
        if ((w = from_handle(h)))
            gtk_widget_set_can_focus(w->client, (code & DLGC_WANTCHARS) != 0);
    }
    return TRUE;
}

void CWnd::GetWindowText(CString& rString) const
{
    // One extra place for the terminator: a text of 3 characters gets a buffer of 4, the call
    // returns 3, and the resize drops the terminator. An empty text gives a buffer of 1 and ends
    // up empty.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
    const int n = ::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(n));
    rString = CString(text);
}

// A RECT is laid out as two POINTs, left/top then right/bottom, so each corner is converted in
// turn. lpRect must point to a whole RECT.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}
