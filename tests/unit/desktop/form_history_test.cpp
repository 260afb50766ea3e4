// The form history store: what it keeps, in which order, how much, what it
// forgets, and what it makes of the files it reads.
#include "desktop/history/form_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using list = std::vector<std::string>;

const std::string header = "Zembra form history 1\n";

desktop::history::form_history with(const std::vector<std::pair<std::string, std::string>>& adds)
{
    desktop::history::form_history h;
    for (const auto& [field, value] : adds)
        h.add(field, value);
    return h;
}

TEST(FormHistory, AddKeepsTheMostRecentFirstPerField)
{
    struct row {
        const char* what;
        std::vector<std::pair<std::string, std::string>> adds;
        list p, q;
    };
    const row rows[] = {
        {"nothing", {}, {}, {}},
        {"one", {{"p", "cats"}}, {"cats"}, {}},
        {"newest first", {{"p", "a"}, {"p", "b"}, {"p", "c"}}, {"c", "b", "a"}, {}},
        {"a repeat moves up, once", {{"p", "a"}, {"p", "b"}, {"p", "a"}}, {"a", "b"}, {}},
        {"fields apart", {{"p", "a"}, {"q", "b"}, {"p", "c"}}, {"c", "a"}, {"b"}},
        {"case matters", {{"p", "Cats"}, {"p", "cats"}}, {"cats", "Cats"}, {}},
        {"white space is kept as typed", {{"p", " a "}, {"p", "a"}}, {"a", " a "}, {}},
        {"empty value", {{"p", ""}}, {}, {}},
        {"empty name", {{"", "a"}}, {}, {}},
        {"not UTF-8", {{"p", "\xff"}, {"p", "a\xc3"}, {"p", "\xed\xa0\x80"}, {"\xc0\xaf", "x"}}, {}, {}},
        {"any text", {{"p", "tab\there\nline \\ é 東京 😀"}}, {"tab\there\nline \\ é 東京 😀"}, {}},
    };
    for (const row& r : rows) {
        const desktop::history::form_history h = with(r.adds);
        EXPECT_EQ(h.entries("p"), r.p) << r.what;
        EXPECT_EQ(h.entries("q"), r.q) << r.what;
    }
}

TEST(FormHistory, AddTellsWhetherSomethingChanged)
{
    desktop::history::form_history h;
    EXPECT_TRUE(h.add("p", "a"));
    EXPECT_FALSE(h.add("p", "a")); // already the most recent
    EXPECT_TRUE(h.add("p", "b"));
    EXPECT_TRUE(h.add("p", "a")); // moved up
    EXPECT_FALSE(h.add("p", ""));
}

TEST(FormHistory, TheOldestEntriesGoBeyondTheCap)
{
    const std::size_t cap = desktop::history::form_history::max_entries_per_field;
    desktop::history::form_history h;
    for (std::size_t i = 0; i < cap + 5; ++i)
        h.add("p", "entry " + std::to_string(i));
    h.add("q", "other");
    const list p = h.entries("p");
    ASSERT_EQ(p.size(), cap);
    EXPECT_EQ(p.front(), "entry " + std::to_string(cap + 4));
    EXPECT_EQ(p.back(), "entry 5"); // 0 to 4 dropped
    EXPECT_EQ(h.entries("q"), list{"other"}); // another field keeps its own

    // A file holding more than the cap (written by hand) is cut to it too,
    // keeping the most recent.
    std::string text = header;
    for (std::size_t i = 0; i < cap + 3; ++i)
        text += "p\t" + std::to_string(i) + "\n";
    const list read = desktop::history::form_history::from_text(text).entries("p");
    ASSERT_EQ(read.size(), cap);
    EXPECT_EQ(read.front(), "0");
    EXPECT_EQ(read.back(), std::to_string(cap - 1));
}

TEST(FormHistory, ForgetRemovesOneEntryOfOneField)
{
    struct row {
        const char* what;
        std::string field, value;
        bool removed;
        list p, q;
    };
    const row rows[] = {
        {"the middle one", "p", "b", true, {"c", "a"}, {"b"}},
        {"the newest", "p", "c", true, {"b", "a"}, {"b"}},
        {"not there", "p", "z", false, {"c", "b", "a"}, {"b"}},
        {"no such field", "r", "b", false, {"c", "b", "a"}, {"b"}},
        {"exactly as stored", "p", "B", false, {"c", "b", "a"}, {"b"}},
        {"the last of a field", "q", "b", true, {"c", "b", "a"}, {}},
    };
    for (const row& r : rows) {
        desktop::history::form_history h = with({{"p", "a"}, {"p", "b"}, {"q", "b"}, {"p", "c"}});
        EXPECT_EQ(h.forget(r.field, r.value), r.removed) << r.what;
        EXPECT_EQ(h.entries("p"), r.p) << r.what;
        EXPECT_EQ(h.entries("q"), r.q) << r.what;
    }
    desktop::history::form_history h = with({{"q", "b"}});
    h.forget("q", "b");
    EXPECT_TRUE(h.empty()); // a field with nothing left is gone
    EXPECT_TRUE(h.fields().empty());
}

TEST(FormHistory, FieldNamesAreKeptApartWhateverTheyHold)
{
    const std::vector<std::string> names = {"p", "P", "q", "with space", "tab\tname", "line\nname",
                                            "back\\slash", "é", "\\t"};
    desktop::history::form_history h;
    for (const std::string& name : names)
        h.add(name, "value of " + name);
    const desktop::history::form_history back = desktop::history::form_history::from_text(h.to_text());
    EXPECT_EQ(back.fields().size(), names.size());
    for (const std::string& name : names)
        EXPECT_EQ(back.entries(name), list{"value of " + name}) << name;
}

TEST(FormHistory, WritingAndReadingKeepEverything)
{
    const desktop::history::form_history h =
        with({{"p", "older"}, {"p", "a\tb"}, {"q", "x\r\ny"}, {"p", "c:\\new\\"}, {"p", "Grüße 東京"}});
    const std::string text = h.to_text();
    EXPECT_EQ(text, header + "p\tGrüße 東京\np\tc:\\\\new\\\\\np\ta\\tb\np\tolder\nq\tx\\r\\ny\n");
    const desktop::history::form_history back = desktop::history::form_history::from_text(text);
    EXPECT_EQ(back.entries("p"), h.entries("p"));
    EXPECT_EQ(back.entries("q"), h.entries("q"));
    EXPECT_EQ(back.to_text(), text);
    EXPECT_EQ(desktop::history::form_history().to_text(), header);
}

TEST(FormHistory, BadFilesReadAsEmptyOrLoseOnlyTheirBadLines)
{
    struct row {
        const char* what;
        std::string text;
        list p;
    };
    const row rows[] = {
        {"empty file", "", {}},
        {"no format line", "p\tcats\n", {}},
        {"another format", "Zembra form history 2\np\tcats\n", {}},
        {"format line cut short", "Zembra form hist", {}},
        {"binary", std::string("\x00\x01\x02\xff\xfe", 5), {}},
        {"a key file", "[Settings]\nEngine=2\n", {}},
        {"format line and nothing", header, {}},
        {"no tab", header + "p cats\np\tdogs\n", {"dogs"}},
        {"unknown escape", header + "p\tca\\xts\np\tdogs\n", {"dogs"}},
        {"backslash at the end", header + "p\tcats\\\np\tdogs\n", {"dogs"}},
        {"empty value", header + "p\t\np\tdogs\n", {"dogs"}},
        {"empty name", header + "\tcats\np\tdogs\n", {"dogs"}},
        {"a second tab", header + "p\tca\tts\np\tdogs\n", {"dogs"}},
        {"carriage return", header + "p\tcats\r\np\tdogs\n", {"dogs"}},
        {"not UTF-8", header + "p\t\xff\xfe\np\tdogs\n", {"dogs"}},
        {"twice the same", header + "p\tdogs\np\tcats\np\tdogs\n", {"dogs", "cats"}},
        {"last line without line feed", header + "p\tcats\np\tdogs", {"cats", "dogs"}},
        {"a NUL inside", header + std::string("p\tca\0ts\n", 8) + "p\tdogs\n", {std::string("ca\0ts", 5), "dogs"}},
    };
    for (const row& r : rows)
        EXPECT_EQ(desktop::history::form_history::from_text(r.text).entries("p"), r.p) << r.what;
}

TEST(FormHistory, TheFileLivesInTheStateFolderOfTheProfilesName)
{
    struct row {
        const char* state;
        std::string home, expected;
    };
    const row rows[] = {
        {nullptr, "/home/u", "/home/u/.local/state/Varnholt Software/Zembra.history"},
        {"", "/home/u", "/home/u/.local/state/Varnholt Software/Zembra.history"},
        {"/var/state", "/home/u", "/var/state/Varnholt Software/Zembra.history"},
        {"/var/state/", "/home/u", "/var/state/Varnholt Software/Zembra.history"},
        {"relative/state", "/home/u", "/home/u/.local/state/Varnholt Software/Zembra.history"},
        {"~/state", "/home/u", "/home/u/.local/state/Varnholt Software/Zembra.history"},
        {"/", "/home/u", "/Varnholt Software/Zembra.history"},
        {"/var/state", "", "/var/state/Varnholt Software/Zembra.history"},
        {nullptr, "", ""},
        {"relative", "", ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(desktop::history::form_history_path(r.state, r.home, "Varnholt Software", "Zembra.history"), r.expected)
            << (r.state ? r.state : "(unset)") << " " << r.home;
    EXPECT_EQ(desktop::history::form_history_path("/s", "/h", "", "Zembra.history"), "");
    EXPECT_EQ(desktop::history::form_history_path("/s", "/h", "Varnholt Software", ""), "");
}

} // namespace
