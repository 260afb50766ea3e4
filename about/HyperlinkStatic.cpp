#include "HyperlinkStatic.h"

#include <shellapi.h>

COLORREF CHyperlinkStatic::g_colorVisited = RGB(128, 0, 128);

namespace {

// One hand cursor for every link of the process, once found.
HCURSOR g_hCursorLink = nullptr;
BOOL g_bCursorFallbackTried = FALSE;

BOOL open_with_shell(const CString& target)
{
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace

IMPLEMENT_DYNAMIC(CHyperlinkStatic, CStatic)

BEGIN_MESSAGE_MAP(CHyperlinkStatic, CStatic)
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR_REFLECT()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_GETDLGCODE()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CHyperlinkStatic::CHyperlinkStatic(LPCTSTR lpText, BOOL bDeleteOnDestroy)
    // The system's link colour, read anew for each control so that a link
    // made after a change of theme follows it.
    : m_color(::GetSysColor(COLOR_HOTLIGHT)), m_bDeleteOnDestroy(bDeleteOnDestroy)
{
    if (!lpText)
        return;
    if (IS_INTRESOURCE(lpText))
        m_strLink.LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpText)));
    else
        m_strLink = lpText;
}

CHyperlinkStatic::~CHyperlinkStatic() { m_font.DeleteObject(); }

// Mouse messages must reach the control, not pass through to the dialog.
LRESULT CHyperlinkStatic::OnNcHitTest(CPoint) { return HTCLIENT; }

HBRUSH CHyperlinkStatic::CtlColor(CDC* pDC, UINT)
{
    // Only plain text statics are links; icons, frames and statics with
    // other style bits (such as SS_NOPREFIX) paint as usual.
    if ((GetStyle() & 0xFF) > SS_RIGHT)
        return nullptr;

    if (!m_font.GetSafeHandle()) {
        const HFONT hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        LOGFONTW lf;
        if (::GetObjectW(hFont, sizeof(lf), &lf)) {
            lf.lfUnderline = 1;
            m_font.Attach(::CreateFontIndirectW(&lf));
        }
    }
    pDC->SelectObject(&m_font);
    pDC->SetTextColor(m_color);
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CHyperlinkStatic::OnLButtonUp(UINT, CPoint) { OpenLink(); }

BOOL CHyperlinkStatic::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!g_hCursorLink)
        g_hCursorLink = ::LoadCursorW(nullptr, IDC_HAND);
    if (!g_hCursorLink) {
        if (g_bCursorFallbackTried)
            return FALSE;
        // Older systems keep a hand cursor in WinHelp.
        if (const HMODULE hModule = ::LoadLibraryW(L"winhlp32.exe")) {
            if (const HCURSOR hCursor = ::LoadCursorW(hModule, MAKEINTRESOURCEW(106)))
                g_hCursorLink = ::CopyIcon(hCursor);
            ::FreeLibrary(hModule);
        }
        g_bCursorFallbackTried = TRUE;
        if (!g_hCursorLink)
            return FALSE;
    }
    ::SetCursor(g_hCursorLink);
    return TRUE;
}

// The dialog hands characters, and with them the space bar, to the link.
UINT CHyperlinkStatic::OnGetDlgCode() { return DLGC_WANTCHARS; }

void CHyperlinkStatic::OnChar(UINT nChar, UINT, UINT)
{
    if (nChar == L' ')
        OpenLink();
}

void CHyperlinkStatic::OnSetFocus(CWnd*) { ToggleFocusRect(); }

void CHyperlinkStatic::OnKillFocus(CWnd*) { ToggleFocusRect(); }

BOOL CHyperlinkStatic::OpenLink()
{
    BOOL bOpened = !m_strLink.IsEmpty() && open_with_shell(m_strLink);
    if (!bOpened) {
        m_strLink.Empty();
        m_strLink.LoadString(static_cast<UINT>(GetDlgCtrlID()));
        bOpened = !m_strLink.IsEmpty() && open_with_shell(m_strLink);
    }
    if (!bOpened) {
        GetWindowText(m_strLink);
        bOpened = !m_strLink.IsEmpty() && open_with_shell(m_strLink);
    }
    if (!bOpened) {
        ::MessageBeep(0);
        return FALSE;
    }
    m_color = g_colorVisited;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

HRESULT CHyperlinkStatic::get_accRole(VARIANT varChild, VARIANT* pvarRole)
{
    if (varChild.vt != VT_I4 || varChild.lVal != CHILDID_SELF || !pvarRole)
        return E_INVALIDARG;
    pvarRole->vt = VT_I4;
    pvarRole->lVal = ROLE_SYSTEM_LINK;
    return S_OK;
}

// A link's value is its address, the one a click opens first.
HRESULT CHyperlinkStatic::get_accValue(VARIANT varChild, BSTR* pszValue)
{
    if (varChild.vt != VT_I4 || varChild.lVal != CHILDID_SELF || !pszValue)
        return E_INVALIDARG;
    *pszValue = m_strLink.IsEmpty() ? nullptr : ::SysAllocString(m_strLink);
    return m_strLink.IsEmpty() ? S_FALSE : S_OK;
}

void CHyperlinkStatic::ToggleFocusRect()
{
    CWnd* pParent = GetParent();
    if (!pParent)
        return;
    CRect rect;
    if ((GetStyle() & 0x0F) == 0) {
        // A left-aligned text: the rectangle around the text itself.
        CClientDC dc(this);
        CString strText;
        GetWindowText(strText);
        CFont* pOldFont = dc.SelectObject(CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))));
        ::SetRectEmpty(&rect);
        dc.DrawText(strText, &rect, DT_CALCRECT);
        dc.SelectObject(pOldFont);
        ClientToScreen(&rect);
    } else {
        GetWindowRect(&rect);
    }
    ::InflateRect(&rect, 1, 1);
    pParent->ScreenToClient(&rect);
    CClientDC dcParent(pParent);
    dcParent.DrawFocusRect(&rect);
}

void CHyperlinkStatic::PostNcDestroy()
{
    if (m_bDeleteOnDestroy)
        delete this;
}
