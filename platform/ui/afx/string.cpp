// CString: loading string resources, and filling them in.
#include <afxstr.h>
#include <afxwinapp.h>

// Loads resource text into a CString, which stays unchanged on failure, and fills in %1.
BOOL CString::LoadString(UINT nID)
{
    const wchar_t* text = nullptr;
    // With size 0, LoadStringW stores a pointer to the resource text, which need not be
    // null-terminated.
    const int length = LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return FALSE;
    m_str.assign(text, static_cast<std::size_t>(length));
    return TRUE;
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCWSTR lpsz1)
{
    CString format;
    if (!format.LoadString(nIDS)) {
        rString.Empty();
        return;
    }
    const std::wstring& text = format.str();
    const std::wstring insert = lpsz1 ? lpsz1 : L"";
    std::wstring result;
    for (std::size_t at = 0;;) {
        const std::size_t mark = text.find(L"%1", at);
        if (mark == std::wstring::npos) {
            result.append(text, at, std::wstring::npos);
            break;
        }
        result.append(text, at, mark - at).append(insert);
        // Continues behind the mark in the template, so a %1 within the insert stays literal.
        at = mark + 2;
    }
    rString = CString(result);
}
