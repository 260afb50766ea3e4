/*
 * Checks how Win32 codes become HRESULTs and how codes become readable texts. The mapping has
 * exact expected numbers. The texts come from the system and may differ in wording, so those tests
 * compare properties and texts with one another; only the fallback text is fixed.
 */
#include "support/system_error.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {

using zeph::hresult_from_win32;
using zeph::system_error_text;

TEST(HresultFromWin32, MapsPositiveCodesIntoFacilityWin32)
{
    // Positive codes keep their low 16 bits under 0x80070000, so 1155 (0x483) gives 0x80070483.
    // Zero and negative codes pass unchanged, which makes a second conversion harmless.
    const struct {
        LONG code;
        HRESULT expected;
    } cases[] = {
        {0, 0},
        {2, static_cast<HRESULT>(0x80070002)},
        {5, static_cast<HRESULT>(0x80070005)},
        {1155, static_cast<HRESULT>(0x80070483)},
        {1804, static_cast<HRESULT>(0x8007070C)},
        {0xFFFF, static_cast<HRESULT>(0x8007FFFF)},
        {0x10002, static_cast<HRESULT>(0x80070002)}, // only the low 16 bits survive
        {0x7FFFFFFF, static_cast<HRESULT>(0x8007FFFF)},
        {-1, -1},
        {static_cast<LONG>(0x80004005), static_cast<HRESULT>(0x80004005)}, // already an HRESULT
        {static_cast<LONG>(0x8007070C), static_cast<HRESULT>(0x8007070C)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hresult_from_win32(c.code), c.expected) << "code " << c.code;
}

bool is_trimmed(const std::wstring& text)
{
    // The emptiness test must come first, as front() and back() are undefined on an empty string.
    return !text.empty() && !std::iswspace(static_cast<wint_t>(text.front()))
           && !std::iswspace(static_cast<wint_t>(text.back()));
}

// What holds for the system's texts wherever they come from.
TEST(SystemErrorText, GivesATrimmedTextForCodesTheProgramMeets)
{
    const DWORD codes[] = {0, 2, 3, 5, 8, 87, 193, 234, 1155, 1804};
    for (DWORD code : codes) {
        const std::wstring text = system_error_text(code);
        EXPECT_TRUE(is_trimmed(text)) << "code " << code;
        EXPECT_NE(text, L"Unknown error") << "code " << code;
        EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos) << "code " << code;
    }
}

TEST(SystemErrorText, AnHresultFromAWin32CodeReadsAsThatCode)
{
    for (LONG code : {2, 5, 87, 1155, 1804})
        EXPECT_EQ(system_error_text(static_cast<DWORD>(hresult_from_win32(code))),
                  system_error_text(static_cast<DWORD>(code)))
            << "code " << code;
}

TEST(SystemErrorText, DifferentCodesGiveDifferentTexts)
{
    EXPECT_NE(system_error_text(2), system_error_text(5));
    EXPECT_NE(system_error_text(1155), system_error_text(1804));
}

// 0xA0071234 carries the Win32 facility as well as bit 29, so it must not be looked up by its low
// 16 bits alone.
TEST(SystemErrorText, FallsBackWhenTheSystemHasNoText)
{
    // Customer-defined codes (bit 29) never have a system text.
    for (DWORD code : {0x20000000u, 0x2000ABCDu, 0xA0071234u})
        EXPECT_EQ(system_error_text(code), L"Unknown error") << std::hex << code;
}

} // namespace
