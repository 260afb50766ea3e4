// Device contexts and fonts of the class library: CDC, CPaintDC, CClientDC
// and CFont.
#include <afxdc.h>
#include <afxwnd.h>

#include <map>
#include <memory>

CDC* CDC::FromHandle(HDC hDC)
{
    // One shared wrapper: handles live for one paint or one reflected
    // message, and the wrapper is only used while that lasts.
    static CDC temporary;
    if (!hDC)
        return nullptr;
    temporary.m_hDC = hDC;
    return &temporary;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    m_hDC = BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    if (m_hDC)
        EndPaint(m_hWnd, &m_ps);
}


CFont* CFont::FromHandle(HFONT hFont)
{
    if (!hFont)
        return nullptr;
    // Wrappers live as long as the program; they never delete their font.
    static std::map<HFONT, std::unique_ptr<CFont>> wrappers;
    auto& slot = wrappers[hFont];
    if (!slot) {
        slot = std::make_unique<CFont>();
        slot->m_bOwned = false;
    }
    slot->m_hObject = hFont;
    return slot.get();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { m_hDC = GetDC(m_hWnd); }

CClientDC::~CClientDC()
{
    if (m_hDC)
        ReleaseDC(m_hWnd, m_hDC);
}
