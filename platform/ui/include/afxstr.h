// CString: the class library's string, a standard wide string underneath.
#pragma once

#include <windows.h>

#include <string>

class CString {
public:
    CString() = default;
    CString(LPCWSTR text) : m_str(text ? text : L"") {}
    CString(const std::wstring& text) : m_str(text) {}

    int GetLength() const noexcept { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const noexcept { return m_str.empty(); }
    void Empty() noexcept { m_str.clear(); }
    LPCWSTR GetString() const noexcept { return m_str.c_str(); }
    operator LPCWSTR() const noexcept { return m_str.c_str(); }
    const std::wstring& str() const noexcept { return m_str; }

    // Replaces the text with string resource nID; FALSE (text unchanged)
    // when the program has no such string.
    BOOL LoadString(UINT nID);

    CString& operator=(LPCWSTR text)
    {
        m_str = text ? text : L"";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_str += other.m_str;
        return *this;
    }
    CString& operator+=(LPCWSTR text)
    {
        if (text)
            m_str += text;
        return *this;
    }
    CString& operator+=(wchar_t ch)
    {
        m_str += ch;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, LPCWSTR b) { return CString(a.m_str + (b ? b : L"")); }
    friend bool operator==(const CString& a, const CString& b) noexcept { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCWSTR b) noexcept { return a.m_str == (b ? b : L""); }

private:
    std::wstring m_str;
};

// Sets rString to string resource nIDS with each "%1" in it replaced by
// lpsz1, so that a translation puts the inserted text where its language
// wants it. rString is empty when there is no such string.
void AfxFormatString1(CString& rString, UINT nIDS, LPCWSTR lpsz1);
// The same with "%1" and "%2".
void AfxFormatString2(CString& rString, UINT nIDS, LPCWSTR lpsz1, LPCWSTR lpsz2);
