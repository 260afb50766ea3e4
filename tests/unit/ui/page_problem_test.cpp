// What the dialog says of a page that did not parse: malformed markup and a
// page nested deeper than the web engine reads are told apart, each with its
// place in the file.
#include "text/page_problem.h"

#include <gtest/gtest.h>

namespace {

bool has(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

TEST(PageProblem, MalformedMarkupAndTooDeepNestingAreToldApart)
{
    struct row {
        const char* name;
        std::wstring report;
        bool too_deep;
        const wchar_t* place;
    };
    const row rows[] = {
        {"a bare ampersand", L"error on line 9 at column 48: EntityRef: expecting ';'\n", false,
         L"Line 9, column 48: EntityRef: expecting ';'"},
        {"a tag left open", L"error on line 4 at column 8: Opening and ending tag mismatch: p line 3 and body\n", false,
         L"Line 4, column 8: Opening and ending tag mismatch"},
        // WebKit's own limit on the depth of a document it parses as XML.
        {"elements nested past the engine's limit", L"error on line 3 at column 30000: Excessive node nesting.\n",
         true, L"Line 3, column 30000: Excessive node nesting."},
        // A libxml2 whose own limit comes first.
        {"elements nested past libxml2's limit",
         L"error on line 3 at column 12300: Excessive depth in document: 2048 use XML_PARSE_HUGE option\n", true,
         L"Line 3, column 12300: Excessive depth in document"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::wstring text = ui::parse_error_text(L"/home/me/Zembra.xml", r.report);
        EXPECT_TRUE(has(text, L"The page /home/me/Zembra.xml cannot be shown")) << text.c_str();
        EXPECT_TRUE(has(text, r.place));
        EXPECT_EQ(has(text, L"not well-formed"), !r.too_deep);
        EXPECT_EQ(has(text, L"&amp;"), !r.too_deep);
        EXPECT_EQ(has(text, L"nested more deeply than the web engine can read"), r.too_deep);
    }
}

} // namespace
