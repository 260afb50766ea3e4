// Windows labels and shortcuts turned into what GTK and Pango read.
#include "text/accelerator.h"
#include "text/mnemonic.h"

#include <gtest/gtest.h>

namespace {

TEST(LabelText, MnemonicsBecomeGtkUnderscores)
{
    struct row {
        std::wstring label;
        std::string gtk;
    };
    const row rows[] = {
        {L"", ""},
        {L"&About...", "_About..."},
        {L"Save &As", "Save _As"},
        {L"R&&D", "R&D"}, // a doubled prefix is a plain "&"
        {L"snake_case", "snake__case"}, // GTK would take a lone "_" as a mnemonic
        {L"&_x", "___x"},
        {L"end&", "end&"}, // nothing follows: kept as written
        {L"&&&x", "&_x"},
        {L"&\u00e9t\u00e9", "_\xc3\xa9t\xc3\xa9"}, // UTF-8 out
    };
    for (const row& r : rows)
        EXPECT_EQ(ui::mnemonic_to_gtk(r.label), r.gtk) << "label " << ::testing::PrintToString(r.label);
}

TEST(LabelText, PrefixesResolvedForDrawing)
{
    struct row {
        std::wstring text;
        bool prefixes;
        std::string drawn;
        int underline_at;
    };
    const row rows[] = {
        {L"", true, "", -1},
        {L"&About", true, "About", 0},
        {L"Save &As", true, "Save As", 5},
        {L"R&&D", true, "R&D", -1},
        {L"end&", true, "end", -1}, // a lone prefix at the end is dropped
        {L"&a&b", true, "ab", 1}, // the last marked character wins
        {L"\u00e9&x", true, "\xc3\xa9x", 2}, // a UTF-8 byte index
        {L"&About", false, "&About", -1}, // DT_NOPREFIX
        {L"R&&D", false, "R&&D", -1},
    };
    for (const row& r : rows) {
        int underline_at = 99;
        EXPECT_EQ(ui::strip_prefixes(r.text, r.prefixes, &underline_at), r.drawn)
            << ::testing::PrintToString(r.text);
        EXPECT_EQ(underline_at, r.underline_at) << ::testing::PrintToString(r.text);
    }
}

TEST(LabelText, ShortcutsBecomeGtkAccelerators)
{
    struct row {
        std::wstring shortcut;
        std::string gtk;
    };
    const row rows[] = {
        {L"Alt+F4", "<Alt>F4"},
        {L"Ctrl+S", "<Control>S"},
        {L"Ctrl+Shift+N", "<Control><Shift>N"},
        {L"Super+A", "<Super>A"}, // other modifiers by their own name
        {L"F1", "F1"},
        {L"Ctrl++", "<Control>+"}, // the key itself may be "+"
        {L"+", "+"},
        {L"", ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(ui::accelerator_to_gtk(r.shortcut), r.gtk) << ::testing::PrintToString(r.shortcut);
}

} // namespace
