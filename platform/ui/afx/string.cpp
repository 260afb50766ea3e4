// CString: loading string resources.
#include <afxstr.h>
#include <afxwinapp.h>

BOOL CString::LoadString(UINT nID)
{
    const wchar_t* text = nullptr;
    const int length = LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return FALSE;
    m_str.assign(text, static_cast<std::size_t>(length));
    return TRUE;
}
