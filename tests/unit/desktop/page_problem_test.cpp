// What the dialog says of a page that did not parse: malformed markup and a
// page nested deeper than the web engine reads are told apart, each with its
// place in the file.
#include "desktop/page/page_problem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

TEST(PageProblem, MalformedMarkupAndTooDeepNestingAreToldApart)
{
    struct row {
        const char* name;
        std::string report;
        bool too_deep;
        const char* place;
    };
    const row rows[] = {
        {"a bare ampersand", "error on line 9 at column 48: EntityRef: expecting ';'\n", false,
         "Line 9, column 48: EntityRef: expecting ';'"},
        {"a tag left open", "error on line 4 at column 8: Opening and ending tag mismatch: p line 3 and body\n", false,
         "Line 4, column 8: Opening and ending tag mismatch"},
        // WebKit's own limit on the depth of a document it parses as XML.
        {"elements nested past the engine's limit", "error on line 3 at column 30000: Excessive node nesting.\n", true,
         "Line 3, column 30000: Excessive node nesting."},
        // A libxml2 whose own limit comes first.
        {"elements nested past libxml2's limit",
         "error on line 3 at column 12300: Excessive depth in document: 2048 use XML_PARSE_HUGE option\n", true,
         "Line 3, column 12300: Excessive depth in document"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string text = desktop::page::parse_error_text("/home/me/Zembra.xml", r.report);
        EXPECT_TRUE(has(text, "The page /home/me/Zembra.xml cannot be shown")) << text;
        EXPECT_TRUE(has(text, r.place)) << text;
        EXPECT_EQ(has(text, "not well-formed"), !r.too_deep);
        EXPECT_EQ(has(text, "&amp;"), !r.too_deep);
        EXPECT_EQ(has(text, "nested more deeply than the web engine can read"), r.too_deep);
    }
}

// The report's lines, each trimmed, one under the other; a line not in the
// parser's form as it is; text beyond ASCII (the file's name, the parser's
// quote of the markup) whole, where white space is cut beside it.
TEST(PageProblem, ReportLinesAreTrimmedAndKeptWhole)
{
    const std::string report =
        "  error on line 2 at column 7:   Unexpected \xE2\x80\x9C\xC3\xA9\xE2\x80\x9D \t\r\n"
        "\n"
        "   \n"
        "Extra content at the end of the document \n";
    const std::string text = desktop::page::parse_error_text("/home/me/S\xC3\xBC\xC3\x9F.xml", report);
    EXPECT_TRUE(has(text, "The page /home/me/S\xC3\xBC\xC3\x9F.xml cannot be shown")) << text;
    EXPECT_TRUE(has(text,
                    "\n\nLine 2, column 7: Unexpected \xE2\x80\x9C\xC3\xA9\xE2\x80\x9D\n"
                    "Extra content at the end of the document\n\n"))
        << text;
    EXPECT_FALSE(has(text, "gave no details")) << text;
}

TEST(PageProblem, AnEmptyReportSaysTheEngineGaveNoDetails)
{
    for (const char* report : {"", "\n", "  \n\t\n"}) {
        SCOPED_TRACE(report);
        const std::string text = desktop::page::parse_error_text("/p.xml", report);
        EXPECT_TRUE(has(text, "\n\nThe web engine gave no details.\n\n")) << text;
        EXPECT_TRUE(has(text, "not well-formed")) << text;
    }
}

TEST(PageProblem, EmptyAndStoppedPagesNameTheirFile)
{
    EXPECT_TRUE(has(desktop::page::empty_page_text("/home/me/Zembra.xml"), "The page /home/me/Zembra.xml is empty"));
    EXPECT_TRUE(has(desktop::page::stopped_page_text("/home/me/Zembra.xml"),
                    "The page /home/me/Zembra.xml stopped responding"));
}

} // namespace
