// AfxFormatString1: a string resource with its "%1" filled in.
#include "platform/win32/string_resources.h"

#include <afxstr.h>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Registers a few strings under ids used by this test, then has AfxFormatString1 look up each case
// by id and fill in its insert. The table has to be registered before the first case runs.
const win32::string_resource strings[] = {
    {61001, L"%1 is already used by another program."},
    {61002, L"Key %1, again %1."},
    {61003, L"No place for it."},
    {61004, L"100%"},
};

struct format_case {
    UINT id;
    const wchar_t* insert;
    const wchar_t* expected;
};

TEST(AfxFormatString1, FillsEveryPlaceOnce)
{
    win32::register_string_table(strings, std::size(strings));
    // A null insert counts as empty text, and a "%" with no digit after it stays as it is.
    const format_case cases[] = {
        {61001, L"Ctrl+Alt+space", L"Ctrl+Alt+space is already used by another program."},
        {61002, L"F5", L"Key F5, again F5."},
        {61003, L"F5", L"No place for it."},
        {61004, L"F5", L"100%"},
        // What is inserted is not looked at again.
        {61002, L"%1", L"Key %1, again %1."},
        {61001, nullptr, L" is already used by another program."},
        // No such string: nothing.
        {61999, L"F5", L""},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts with text in it, so the case of the unknown id shows that the old content is
        // cleared.
        CString text(L"before");
        AfxFormatString1(text, c.id, c.insert);
        EXPECT_EQ(text.str(), c.expected);
    }
}

} // namespace
