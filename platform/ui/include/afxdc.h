// Device contexts: CDC wraps an HDC (a drawing surface of the layer);
// CPaintDC begins painting a window in its constructor and ends it in its
// destructor. Outside the window's paint cycle the context draws nothing.
#pragma once

#include <afxstr.h>
#include <winuser.h>

class CWnd;
class CFont;

// A font owned by the object: deleted by DeleteObject or the destructor.
class CFont {
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    ~CFont() { DeleteObject(); }

    // A non-owning wrapper for hFont, valid as long as the font.
    static CFont* FromHandle(HFONT hFont);

    BOOL CreateFontIndirect(const LOGFONTW* lpLogFont) { return Attach(::CreateFontIndirectW(lpLogFont)); }
    BOOL Attach(HFONT hFont)
    {
        if (!hFont)
            return FALSE;
        m_hObject = hFont;
        return TRUE;
    }
    HFONT Detach()
    {
        HFONT h = m_hObject;
        m_hObject = nullptr;
        return h;
    }
    BOOL DeleteObject()
    {
        if (!m_hObject)
            return FALSE;
        const BOOL deleted = m_bOwned ? ::DeleteObject(Detach()) : (Detach(), TRUE);
        return deleted;
    }
    HFONT GetSafeHandle() const noexcept { return m_hObject; }
    operator HFONT() const noexcept { return m_hObject; }
    int GetLogFont(LOGFONTW* pLogFont) const { return ::GetObjectW(m_hObject, sizeof(LOGFONTW), pLogFont); }

    HFONT m_hObject = nullptr;

private:
    bool m_bOwned = true;
};

class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC() = default;

    // A temporary object for hDC, valid while the current message is handled.
    static CDC* FromHandle(HDC hDC);

    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL DrawIcon(POINT point, HICON hIcon) { return ::DrawIcon(m_hDC, point.x, point.y, hIcon); }
    CFont* SelectObject(CFont* pFont)
    {
        return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont ? pFont->m_hObject : nullptr)));
    }
    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
    {
        return ::DrawTextW(m_hDC, str, str.GetLength(), lpRect, nFormat);
    }
    void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
    HDC GetSafeHdc() const noexcept { return m_hDC; }
    operator HDC() const noexcept { return m_hDC; }

    HDC m_hDC = nullptr;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd;
};

// A context for a window's client area (GetDC / ReleaseDC).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};
