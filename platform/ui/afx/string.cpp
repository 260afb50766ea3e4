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

namespace {

// Each "%1" and "%2" of the resource's text filled in one pass, so that an
// inserted text that holds one of them stays as it is.
void format_string(CString& rString, UINT nIDS, LPCWSTR lpsz1, LPCWSTR lpsz2)
{
    CString format;
    if (!format.LoadString(nIDS)) {
        rString.Empty();
        return;
    }
    const std::wstring& text = format.str();
    const std::wstring inserts[2] = {lpsz1 ? lpsz1 : L"", lpsz2 ? lpsz2 : L""};
    std::wstring result;
    for (std::size_t at = 0;;) {
        std::size_t mark = text.find(L'%', at);
        while (mark != std::wstring::npos &&
               !(mark + 1 < text.size() && (text[mark + 1] == L'1' || (lpsz2 && text[mark + 1] == L'2'))))
            mark = text.find(L'%', mark + 1);
        if (mark == std::wstring::npos) {
            result.append(text, at, std::wstring::npos);
            break;
        }
        result.append(text, at, mark - at).append(inserts[text[mark + 1] - L'1']);
        at = mark + 2;
    }
    rString = CString(result);
}

} // namespace

void AfxFormatString1(CString& rString, UINT nIDS, LPCWSTR lpsz1)
{
    format_string(rString, nIDS, lpsz1, nullptr);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCWSTR lpsz1, LPCWSTR lpsz2)
{
    format_string(rString, nIDS, lpsz1, lpsz2 ? lpsz2 : L"");
}
