// CHyperlinkStatic: turns a static text control of a dialog into a link.
// Its text is drawn underlined in the desktop's link colour, the pointer over
// it is a hand, and a click or the space bar opens the link through the
// shell. Assistive technology reads it as a link to its address.
#pragma once

#include <afxwin.h>

class CHyperlinkStatic : public CStatic {
    DECLARE_DYNAMIC(CHyperlinkStatic)

public:
    // lpText: the link, a string resource id (MAKEINTRESOURCE), or null.
    CHyperlinkStatic(LPCTSTR lpText = nullptr, BOOL bDeleteOnDestroy = FALSE);
    ~CHyperlinkStatic() override;

    // Opens the link, falling back to the string resource of the control's
    // id and then to the control's text; beeps when nothing opens.
    BOOL OpenLink();

    HRESULT get_accRole(VARIANT varChild, VARIANT* pvarRole) override;
    HRESULT get_accValue(VARIANT varChild, BSTR* pszValue) override;

    static COLORREF g_colorVisited;

protected:
    // Draws the focus rectangle by inversion; a second call removes it.
    void ToggleFocusRect();

    LRESULT OnNcHitTest(CPoint point);
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    UINT OnGetDlgCode();
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void PostNcDestroy() override;

    CString m_strLink;
    COLORREF m_color;
    CFont m_font;
    BOOL m_bDeleteOnDestroy;

    DECLARE_MESSAGE_MAP()
};
