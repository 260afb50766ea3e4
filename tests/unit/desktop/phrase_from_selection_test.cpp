/*
 * Checks how selected text becomes a one-line search phrase. A table of inputs covers the
 * clean-up: runs of blanks, breaks and control characters shrink to one space, and the ends are
 * trimmed. The Cut tests cover the length bound, first with a small explicit one and then with the
 * default, looking at both the text and the flag that says something was dropped.
 */
#include "desktop/selection/selection_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using desktop::selection::phrase_from_selection;

struct one_line_case {
    std::string selected;
    std::string phrase;
};

class OneLine : public testing::TestWithParam<one_line_case> {};

TEST_P(OneLine, LineBreaksControlsAndBlanksBecomeOneSpace)
{
    const auto made = phrase_from_selection(GetParam().selected);
    EXPECT_EQ(made.text, GetParam().phrase);
    // Dropping blanks or controls alone does not count as a cut.
    EXPECT_FALSE(made.cut);
}

INSTANTIATE_TEST_SUITE_P(Table, OneLine,
                         testing::Values(one_line_case{"big cats", "big cats"},
                                         one_line_case{"  big\r\n\r\n\tcats  \n", "big cats"},
                                         one_line_case{std::string("a\0b", 3), "a b"},
                                         one_line_case{"a\x01\x1b[31mb\x7f", "a [31mb"},
                                         one_line_case{"a\xc2\x85"
                                                       "b\xe2\x80\xa8"
                                                       "c\xc2\xa0"
                                                       "d",
                                                       "a b c d"},
                                         // Not UTF-8: what can be read is kept.
                                         one_line_case{"caf\xe9 au lait", "caf\xef\xbf\xbd au lait"},
                                         one_line_case{"\n\t \r", ""}, one_line_case{"", ""}));

TEST(Cut, AtTheLastWordBoundaryWithinTheBound)
{
    // Ten characters at most.
    EXPECT_EQ(phrase_from_selection("abc def ghijk", 10).text, "abc def");
    // The first ten characters end inside ghijk, so the phrase falls back to the blank before it.
    EXPECT_TRUE(phrase_from_selection("abc def ghijk", 10).cut);
    // A word that ends right at the bound is kept whole.
    EXPECT_EQ(phrase_from_selection("abcd efghi jk", 10).text, "abcd efghi");
    // The text is whole words, but jk was lost, so the flag is still set.
    EXPECT_TRUE(phrase_from_selection("abcd efghi jk", 10).cut);
    // Blanks after the bound cut nothing.
    EXPECT_FALSE(phrase_from_selection("abcd efghi   \n", 10).cut);
    // One word longer than the bound is cut in it.
    EXPECT_EQ(phrase_from_selection("abcdefghijklmno", 10).text, "abcdefghij");
    // Characters, not bytes.
    EXPECT_EQ(phrase_from_selection("\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9 x", 6).text,
              "\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9");
}

TEST(Cut, TheDialogsBoundIsTwoThousandCharacters)
{
    std::string words;
    // Twelve bytes a pass, so it stops at 5004, well past the bound.
    while (words.size() < 5000)
        words += "lorem ipsum ";
    const auto made = phrase_from_selection(words);
    EXPECT_TRUE(made.cut);
    EXPECT_LE(made.text.size(), 2000u);
    // The bound falls inside a word: 166 pairs take 1992 characters and the next lorem ends at
    // 1997.
    EXPECT_GT(made.text.size(), 1990u);
    // The added space proves that the cut came at the end of a word.
    EXPECT_EQ(words.compare(0, made.text.size() + 1, made.text + " "), 0);
}

} // namespace
