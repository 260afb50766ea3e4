// The program of a desktop entry's Exec line and the rest of the line, as
// HKEY_CLASSES_ROOT's open command is made from them.
#include "platform/win32/exec_line.h"
#include "tests/common/param_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Checks how win32::split_exec_program cuts an Exec line in two. The program comes back with its
// surrounding quotes and the escapes inside them resolved, while the rest is only an offset into
// the original line, so the text after the program keeps its blanks and field codes exactly. Lines
// that are blank, or whose opening quotes are empty or never closed, give no program.
struct exec_case {
    const char* name;
    std::string exec;
    std::optional<std::string> program; // nothing: no program
    // Not compared when no program is expected, since the test returns before that.
    std::string rest;
};

class SplitExecProgram : public testing::TestWithParam<exec_case> {};

TEST_P(SplitExecProgram, GivesTheProgramUnquotedAndTheRestAsWritten)
{
    const exec_case& c = GetParam();
    const auto split = win32::split_exec_program(c.exec);
    // Must stop the test on a mismatch, as the code below dereferences both optionals.
    ASSERT_EQ(split.has_value(), c.program.has_value()) << "Exec=" << c.exec;
    if (!split)
        return;
    EXPECT_EQ(split->program, *c.program);
    // The offset may equal the length, as for "browser" alone, where 7 gives an empty rest;
    // anything larger would make substr throw.
    ASSERT_LE(split->rest, c.exec.size());
    // For a quoted browser followed at once by x, the offset is 9, just past the closing quote, so
    // the rest begins with the x.
    EXPECT_EQ(c.exec.substr(split->rest), c.rest);
}

// Backslashes are written doubled in these C++ literals: "a\\\"b" is the
// four characters a \ " b.
INSTANTIATE_TEST_SUITE_P(Table, SplitExecProgram,
    testing::Values(
        exec_case{"absolute_program", "/usr/bin/firefox-esr %u", "/usr/bin/firefox-esr", " %u"},
        exec_case{"program_alone", "browser", "browser", ""},
        exec_case{"field_codes_kept_as_written", "browser --new-window %U %f %%", "browser",
                  " --new-window %U %f %%"},
        exec_case{"leading_blanks_passed_over", " \t browser %u", "browser", " %u"},
        exec_case{"tab_ends_the_word", "browser\t%u", "browser", "\t%u"},
        exec_case{"blanks_after_kept", "browser  \t %u ", "browser", "  \t %u "},
        exec_case{"quoted_program_with_a_space", "\"/opt/my browser/run\" --new-window %u", "/opt/my browser/run",
                  " --new-window %u"},
        exec_case{"escapes_inside_quotes", "\"/opt/a\\\"b\\\\c\\$d\" %u", "/opt/a\"b\\c$d", " %u"},
        exec_case{"quoted_program_then_text_at_once", "\"browser\"x %u", "browser", "x %u"},
        exec_case{"quoted_program_alone", "\"browser\"", "browser", ""},
        exec_case{"backslash_outside_quotes_kept", "br\\owser %u", "br\\owser", " %u"},
        exec_case{"quote_inside_a_word_kept", "env\"x\" %u", "env\"x\"", " %u"},
        exec_case{"first_word_of_a_launcher", "env MOZ=1 firefox %u", "env", " MOZ=1 firefox %u"},
        exec_case{"utf8_path", "/opt/\xC3\xA9t\xC3\xA9/browser %u", "/opt/\xC3\xA9t\xC3\xA9/browser", " %u"},
        exec_case{"empty_line", "", std::nullopt, ""},
        exec_case{"blanks_only", " \t ", std::nullopt, ""},
        exec_case{"empty_quotes", "\"\" %u", std::nullopt, ""},
        exec_case{"unterminated_quote", "\"/opt/browser %u", std::nullopt, ""},
        exec_case{"backslash_before_the_end_of_an_unterminated_quote", "\"/opt/browser\\", std::nullopt, ""},
        exec_case{"escaped_closing_quote_leaves_it_open", "\"/opt/browser\\\" %u", std::nullopt, ""}),
    zembra_test::row_name{});

} // namespace
