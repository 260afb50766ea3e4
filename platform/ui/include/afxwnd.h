// CWnd: a window of the layer with a message map. Messages reach
// WindowProc, which dispatches them through the map chain (OnWndMsg) and
// gives the rest to DefWindowProc; Default() gives the current message the
// default processing from inside a handler.
#pragma once

#include <afxcmdtarget.h>
#include <afxdc.h>
#include <afxstr.h>
#include <oleacc.h>
#include <winuser.h>

class CWnd;
class CDataExchange;

class CPoint : public POINT {
public:
    CPoint() noexcept : POINT{0, 0} {}
    CPoint(int x0, int y0) noexcept : POINT{x0, y0} {}
    explicit CPoint(LPARAM lParam) noexcept
        : POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}
    {
    }
};

class CRect : public RECT {
public:
    CRect() noexcept : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) noexcept : RECT{l, t, r, b} {}
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    operator LPRECT() noexcept { return this; }
    operator LPCRECT() const noexcept { return this; }
};

// Offset of reflected messages: a parent hands some notifications (the
// control-colour query) back to the child they concern first.
#define WM_REFLECT_BASE 0xBC00

// Sends message to pWnd's procedure as the current message, so that
// Default() inside a handler processes it.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class CMenu;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)

public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const noexcept { return m_hWnd; }
    operator HWND() const noexcept { return m_hWnd; }
    // The object attached to hWnd, or null.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;
    void GetClientRect(LPRECT lpRect) const;
    BOOL ShowWindow(int nCmdShow);
    void Invalidate(BOOL bErase = TRUE);
    // Both set lpwndpl->length to the record's size first.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
    virtual BOOL DestroyWindow();
    // TRUE while the window stands and its modal loop, if any, has not been
    // asked to end (EndDialog, close): what it started may still go on.
    virtual BOOL ContinueModal();

    // The window menu (see GetSystemMenu); null without WS_SYSMENU.
    CMenu* GetSystemMenu(BOOL bRevert) const;
    // Attaches this object to the control nID of pParent, so that this
    // object's message map receives the control's messages.
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    void GetWindowText(CString& rString) const;
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ScreenToClient(LPRECT lpRect) const;
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }

    // Runs DoDataExchange in the given direction; FALSE when an exception
    // interrupted it.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // What assistive technology is told of the window (varChild is
    // CHILDID_SELF): its role as a VT_I4 ROLE_SYSTEM_ value and its value
    // (a link's address). E_NOTIMPL leaves the layer's own answer.
    virtual HRESULT get_accRole(VARIANT varChild, VARIANT* pvarRole);
    virtual HRESULT get_accValue(VARIANT varChild, BSTR* pszValue);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DoDataExchange(CDataExchange* pDX);
    // Called after the window is gone; the object may delete itself here.
    virtual void PostNcDestroy();
    // The default processing of the message being handled.
    LRESULT Default();

    // Handlers; each gives the message its default processing.
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnTimer(UINT_PTR nIDEvent);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnDestroy();
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnInitMenu(CMenu* pMenu);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    LRESULT OnNcHitTest(CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    UINT OnGetDlgCode();
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnNcDestroy();

    // Attaches this object to a window of the layer.
    void Attach(HWND hWnd);

    friend LRESULT AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};

// ---- Message-map entries ---------------------------------------------------

#define AFX_MSG_ENTRY(msg, body) \
    { msg, 0, 0, 0, [](CCmdTarget* t_, [[maybe_unused]] WPARAM w_, [[maybe_unused]] LPARAM l_) -> LRESULT { \
        [[maybe_unused]] ThisClass* p_ = static_cast<ThisClass*>(t_); body } },

#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, p_->OnPaint(); return 0;)
#define ON_WM_QUERYDRAGICON() \
    AFX_MSG_ENTRY(WM_QUERYDRAGICON, return reinterpret_cast<LRESULT>(p_->OnQueryDragIcon());)
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, p_->OnTimer(static_cast<UINT_PTR>(w_)); return 0;)
#define ON_WM_SHOWWINDOW() \
    AFX_MSG_ENTRY(WM_SHOWWINDOW, p_->OnShowWindow(static_cast<BOOL>(w_), static_cast<UINT>(l_)); return 0;)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, p_->OnDestroy(); return 0;)
#define ON_WM_INITMENU() \
    AFX_MSG_ENTRY(WM_INITMENU, p_->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(w_))); return 0;)
#define ON_WM_SYSCOMMAND() AFX_MSG_ENTRY(WM_SYSCOMMAND, p_->OnSysCommand(static_cast<UINT>(w_), l_); return 0;)
#define ON_WM_SETCURSOR()                                                                   \
    AFX_MSG_ENTRY(WM_SETCURSOR, return p_->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(w_)), \
                                                       LOWORD(l_), HIWORD(l_));)
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, return p_->OnNcHitTest(CPoint(l_));)
#define ON_WM_LBUTTONUP() \
    AFX_MSG_ENTRY(WM_LBUTTONUP, p_->OnLButtonUp(static_cast<UINT>(w_), CPoint(l_)); return 0;)
#define ON_WM_CHAR()                                                                        \
    AFX_MSG_ENTRY(WM_CHAR, p_->OnChar(static_cast<UINT>(w_), LOWORD(l_), HIWORD(l_)); return 0;)
#define ON_WM_GETDLGCODE() AFX_MSG_ENTRY(WM_GETDLGCODE, return static_cast<LRESULT>(p_->OnGetDlgCode());)
#define ON_WM_ACTIVATE()                                                                    \
    AFX_MSG_ENTRY(WM_ACTIVATE, p_->OnActivate(static_cast<UINT>(w_ & 0xFFFF),                 \
                                              CWnd::FromHandle(reinterpret_cast<HWND>(l_)),     \
                                              static_cast<BOOL>((w_ >> 16) & 0xFFFF));          \
                  return 0;)
#define ON_WM_SETFOCUS() \
    AFX_MSG_ENTRY(WM_SETFOCUS, p_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w_))); return 0;)
#define ON_WM_KILLFOCUS() \
    AFX_MSG_ENTRY(WM_KILLFOCUS, p_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w_))); return 0;)
// The control-colour query that the parent reflects to this control:
// wParam is the HDC, lParam the CTLCOLOR_ type.
#define ON_WM_CTLCOLOR_REFLECT()                                                            \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR,                                             \
                  return reinterpret_cast<LRESULT>(                                          \
                      p_->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(w_)), static_cast<UINT>(l_)));)
// A WM_COMMAND with code 0 (menu, accelerator or button click) and this id;
// memberFxn is a pointer to a member function taking nothing.
#define ON_COMMAND(id, memberFxn)                                                           \
    { WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id),                          \
      [](CCmdTarget* t_, WPARAM, LPARAM) -> LRESULT {                                        \
          std::invoke(memberFxn, static_cast<ThisClass*>(t_));                               \
          return 0;                                                                          \
      } },
