// Filling a translation's placeholders: a translator's text may hold more,
// fewer or other conversions than the English one, and must never make the
// program read past what it was given.
#include "desktop/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FillPlaceholders, TakesArgumentsInOrderAndLeavesWhatItCannotFill)
{
    struct row {
        const char* pattern;
        std::vector<std::string> arguments;
        const char* expected;
    };
    const row rows[] = {
        {"Line %s, column %s: %s", {"5", "30", "what"}, "Line 5, column 30: what"},
        {"%s and %s", {"one"}, "one and %s"},
        {"only %s", {"one", "two"}, "only one"},
        {"100%% of %s", {"it"}, "100% of it"},
        {"%d lines in %s", {"a.xml"}, "%d lines in a.xml"},
        {"ends with %", {"x"}, "ends with %"},
        {"Zeile %s, Spalte %s: «%s»", {"5", "30", "was"}, "Zeile 5, Spalte 30: «was»"},
        {"%s", {"100%s"}, "100%s"},
    };
    for (const row& r : rows)
        EXPECT_EQ(desktop::fill_placeholders(r.pattern, r.arguments), r.expected) << r.pattern;
}

} // namespace
