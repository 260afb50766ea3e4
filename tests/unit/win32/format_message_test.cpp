// The built-in message table behind FormatMessageW on Linux, and the texts
// that system_error_text makes of it. The wording is ours, so only its shape
// is checked: the same tests cannot run against Windows' own texts.
#include <windows.h>

#include "support/system_error.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <set>

namespace {

// The last error the tests expect after a lookup of a code that has no text.
const DWORD error_mr_mid_not_found = 317;
const DWORD allocate_flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;

struct formatted {
    DWORD length;
    std::wstring text;
    // Kept apart from text because a null buffer and an allocated empty string would both give an
    // empty text.
    bool allocated;
};

// Makes one FormatMessageW call and takes over its result. With the allocate flag the buffer
// argument is really the address of a pointer, hence the cast. A failed call leaves buffer null,
// and LocalFree accepts that, so the same path serves the refusal tests.
formatted format(DWORD code, DWORD flags = allocate_flags, DWORD minimum = 0)
{
    LPWSTR buffer = nullptr;
    const DWORD length =
        FormatMessageW(flags, nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&buffer), minimum, nullptr);
    // The text is copied here because the next line frees the memory it came from.
    formatted result{length, buffer != nullptr ? std::wstring(buffer) : std::wstring(), buffer != nullptr};
    EXPECT_EQ(LocalFree(buffer), nullptr);
    return result;
}

const DWORD known_codes[] = {0,    1,    2,    3,    5,    6,    8,    11,   14,   31,   50,   87,  122, 193,
                             206,  234,  259,  1155, 1157, 1400, 1460, 1804, 1814};

TEST(FormatMessage, EveryKnownCodeHasOneLineEndingInABreak)
{
    std::set<std::wstring> seen;
    for (DWORD code : known_codes) {
        const formatted f = format(code);
        ASSERT_TRUE(f.allocated) << "code " << code;
        EXPECT_EQ(f.length, f.text.size()) << "code " << code;
        // Three is one character of text plus the two of the break. The assert stops the test
        // here, since a shorter text would make size() - 2 wrap round or leave body empty for
        // front() and back().
        ASSERT_GE(f.text.size(), 3u) << "code " << code;
        EXPECT_EQ(f.text.substr(f.text.size() - 2), L"\r\n") << "code " << code;
        const std::wstring body = f.text.substr(0, f.text.size() - 2);
        EXPECT_EQ(body.find_first_of(L"\r\n"), std::wstring::npos) << "code " << code;
        EXPECT_FALSE(std::iswspace(static_cast<wint_t>(body.front()))) << "code " << code;
        EXPECT_FALSE(std::iswspace(static_cast<wint_t>(body.back()))) << "code " << code;
        // insert reports false in second when the same text is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(seen.insert(body).second) << "code " << code << " repeats another code's text";
    }
}

TEST(FormatMessage, HresultOfAWin32CodeGivesThatCodesText)
{
    for (DWORD code : known_codes) {
        if (code == 0)
            continue;
        // 0x8007 in the high word marks a failure of the Win32 facility and the low word keeps the
        // code, so 5 is looked up as 0x80070005 and must read the same as plain 5.
        EXPECT_EQ(format(0x80070000u | code).text, format(code).text) << "code " << code;
    }
}

TEST(FormatMessage, CommonHresultsHaveTextsOfTheirOwn)
{
    std::set<std::wstring> seen;
    for (HRESULT hr : {E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED}) {
        const formatted f = format(static_cast<DWORD>(hr));
        EXPECT_GT(f.length, 2u) << std::hex << hr;
        EXPECT_TRUE(seen.insert(f.text).second) << std::hex << hr;
    }
}

TEST(FormatMessage, UnknownCodeGivesZeroAndSetsLastError)
{
    // 0x8007FFFF has the Win32 facility but a low word without a text. 0xC0000005 and 0x80040000
    // end in 5 and 0, which are known codes, yet their high words differ, so the low word alone
    // must not decide.
    for (DWORD code : {9999u, 0x20000000u, 0x8007FFFFu, 0xC0000005u, 0x80040000u}) {
        SetLastError(0);
        const formatted f = format(code);
        EXPECT_EQ(f.length, 0u) << std::hex << code;
        EXPECT_FALSE(f.allocated) << std::hex << code;
        // format has already called LocalFree on the null buffer, so this also needs that call to
        // leave the last error alone.
        EXPECT_EQ(GetLastError(), error_mr_mid_not_found) << std::hex << code;
    }
}

TEST(FormatMessage, RefusesWhatItDoesNotOffer)
{
    // Each entry departs from an accepted combination in one respect, so a refusal can be put down
    // to that flag.
    const DWORD cases[] = {
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,                     // no allocation
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,                 // no source
        allocate_flags | FORMAT_MESSAGE_FROM_STRING,                                    // other sources
        allocate_flags | FORMAT_MESSAGE_FROM_HMODULE,
        allocate_flags | 0xFF,                                                          // reflowing lines
    };
    for (DWORD flags : cases) {
        SetLastError(0);
        // Code 2 is among the known codes, so a length of 0 comes from the flags and not from a
        // missing text.
        EXPECT_EQ(format(2, flags).length, 0u) << std::hex << flags;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << std::hex << flags;
    }
    SetLastError(0);
    // format passes the address of a pointer in every call, so the null buffer has to be tried
    // directly.
    EXPECT_EQ(FormatMessageW(allocate_flags, nullptr, 2, 0, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(FormatMessage, MinimumSizeStillGivesTheTextLength)
{
    const formatted plain = format(5);
    // With the allocate flag the size argument is a minimum for the allocation, in characters. The
    // returned length must still be that of the text, not 4096.
    const formatted roomy = format(5, allocate_flags, 4096);
    EXPECT_EQ(roomy.length, plain.length);
    EXPECT_EQ(roomy.text, plain.text);
}

TEST(FormatMessage, IgnoreInsertsChangesNothingForOurTexts)
{
    EXPECT_EQ(format(87, FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER).text, format(87).text);
}

TEST(SystemErrorTextOnLinux, IsTheTableTextWithoutItsLineBreak)
{
    for (DWORD code : known_codes) {
        const std::wstring raw = format(code).text;
        const std::wstring text = zeph::system_error_text(code);
        // Putting the break back and comparing whole strings shows that exactly one break was
        // removed and nothing else.
        EXPECT_EQ(text + L"\r\n", raw) << "code " << code;
        EXPECT_FALSE(text.empty());
    }
    EXPECT_EQ(zeph::system_error_text(9999), L"Unknown error");
}

TEST(LocalFree, AcceptsNull)
{
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

} // namespace
