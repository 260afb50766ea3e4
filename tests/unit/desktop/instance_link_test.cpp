// What the running Zembra takes from the bus and a start from its command
// line, at the edges: the age of a request, the length of a phrase, and
// the options that make it the full program's.
#include "desktop/start/bounds.h"
#include "desktop/start/command_words.h"
#include "desktop/instance/instance_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using handover::longest_phrase_bytes;
using handover::request_stale_us;

// Rows this far from now on either side expect false, which holds only while request_stale_us is
// shorter than a minute.
constexpr std::int64_t minute_us = 60LL * 1000 * 1000;

// A request is in time when its age lies from 0 to request_stale_us, both included, so one from
// the future is refused. Subtracting first would not do: INT64_MIN asked at INT64_MAX has an age
// of 2^64 - 1, which overflows a signed 64-bit integer, and that is undefined behaviour.
TEST(RequestInTime, AnyTimeOnTheBusIsComparedWithoutOverflow)
{
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // A monotonic clock some days after boot, and the clock's extremes.
    constexpr std::int64_t now = 3LL * 24 * 3600 * 1000 * 1000;
    struct row {
        const char* what;
        std::int64_t asked_at, now;
        bool in_time;
    };
    const row rows[] = {
        {"INT64_MIN", lowest, now, false},
        {"INT64_MAX", highest, now, false},
        {"0, long ago", 0, now, false},
        {"now - 1 min", now - minute_us, now, false},
        {"now + 1 min", now + minute_us, now, false},
        {"now", now, now, true},
        {"just in time", now - request_stale_us, now, true},
        {"just too late", now - request_stale_us - 1, now, false},
        {"a moment to come", now + 1, now, false},
        // The clock's own extremes on the host's side.
        {"INT64_MIN at INT64_MAX", lowest, highest, false},
        {"INT64_MAX at INT64_MIN", highest, lowest, false},
        {"INT64_MIN at INT64_MIN", lowest, lowest, true},
        {"INT64_MAX at INT64_MAX", highest, highest, true},
        {"0 at 0", 0, 0, true},
        {"INT64_MIN at 0", lowest, 0, false},
        {"just in time at INT64_MIN", lowest, lowest + request_stale_us, true},
    };
    for (const row& r : rows)
        EXPECT_EQ(handover::request_in_time(r.asked_at, r.now), r.in_time) << r.what;
}

// Builds an argv-like array that points into the caller's strings. They must outlive the result
// and stay unchanged, since a reallocation would leave the pointers dangling. No null pointer ends
// the array, so callers pass its begin and end.
std::vector<char*> words_of(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& w : words)
        pointers.push_back(w.data());
    return pointers;
}

TEST(PhraseBytes, CountsThePhraseTheWordsMakeWithoutMakingIt)
{
    // Two halves and a blank make longest_phrase_bytes + 1 only because the bound is even; an odd
    // bound would lose a byte in the division.
    const std::string half(longest_phrase_bytes / 2, 'x');
    struct row {
        const char* what;
        std::vector<std::string> words;
        std::size_t bytes;
    };
    // The first -- is dropped and one blank is counted between words: --, a, --, b makes "a -- b",
    // which is 1 + 1 + 2 + 1 + 1 = 6 bytes.
    const std::vector<row> rows = {
        {"none", {}, 0},
        {"the separator alone", {"--"}, 0},
        {"two words", {"two", "words"}, 9},
        {"the first -- is not a word, a second one is", {"--", "a", "--", "b"}, 6},
        {"UTF-8 counts in bytes", {"é", "€"}, 2 + 1 + 3},
        {"exactly the longest", {std::string(longest_phrase_bytes, 'x')}, longest_phrase_bytes},
        {"one byte more", {std::string(longest_phrase_bytes + 1, 'x')}, longest_phrase_bytes + 1},
        // Two halves need a blank between them: one byte over.
        {"two halves", {half, half}, longest_phrase_bytes + 1},
    };
    // Each row is copied because words_of needs strings it can take non-const pointers to, and the
    // table is const.
    for (row r : rows) {
        std::vector<char*> words = words_of(r.words);
        const std::size_t counted = handover::phrase_bytes(words.data(), words.data() + words.size());
        EXPECT_EQ(counted, r.bytes) << r.what;
        // The count is that of the phrase the words are joined into.
        EXPECT_EQ(handover::phrase_from_words(words.data(), words.data() + words.size()).size(), counted) << r.what;
        EXPECT_EQ(counted > longest_phrase_bytes, r.bytes > longest_phrase_bytes) << r.what;
    }
}

TEST(PhraseBytes, WordsInAnotherEncodingGrowWhenMadeValid)
{
    // Latin-1 "é" in a word: one byte, made U+FFFD (three bytes) in the
    // phrase; the full program counts the phrase made as well.
    std::vector<std::string> texts = {std::string(longest_phrase_bytes - 1, 'x') + "\xE9"};
    std::vector<char*> words = words_of(texts);
    // The raw count is (longest_phrase_bytes - 1) + 1, exactly the bound, while the phrase made
    // has two bytes more. A count within the bound therefore does not prove that the finished
    // phrase is.
    EXPECT_EQ(handover::phrase_bytes(words.data(), words.data() + 1), longest_phrase_bytes);
    EXPECT_GT(handover::phrase_from_words(words.data(), words.data() + 1).size(), longest_phrase_bytes);
}

TEST(PhraseTooLongText, NamesBothCounts)
{
    // Both numbers must appear as plain decimal digits, with no grouping between thousands.
    const std::string text = handover::phrase_too_long_text(70000);
    EXPECT_NE(text.find("70000"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(longest_phrase_bytes)), std::string::npos) << text;
}

// A word counts as an option when it starts with a dash and stands before the first --. A lone
// dash counts, an empty word does not, and the search stops at the separator, so -h after it is
// part of the phrase.
TEST(CommandWords, AnOptionBeforeTheFirstSeparatorIsTheFullProgramsToAnswer)
{
    struct row {
        const char* what;
        std::vector<std::string> words;
        bool options;
    };
    const std::vector<row> rows = {
        {"none", {}, false},
        {"a phrase", {"two", "words"}, false},
        {"a long option", {"--background"}, true},
        {"a short one after a word", {"word", "-h"}, true},
        {"a lone dash", {"-"}, true},
        {"an empty word", {""}, false},
        {"a dash inside a word", {"a-b"}, false},
        {"after the separator, a word", {"--", "-h"}, false},
        {"before it, an option", {"-h", "--", "x"}, true},
    };
    for (row r : rows) {
        std::vector<char*> words = words_of(r.words);
        EXPECT_EQ(handover::has_options(words.data(), words.data() + words.size()), r.options) << r.what;
    }
}

} // namespace

// Everything after the last _TIME must be decimal digits that fit in 32 bits; otherwise the result
// is 0, which stands for no time. 4294967295 is the largest value accepted and one more gives 0. A
// sign, a blank or trailing letters also void the number instead of ending it early.
TEST(StartupIdTime, ReadsTheTimeALauncherPutsAtTheEnd)
{
    struct id_case {
        const char* id;
        std::uint32_t time;
    };
    const std::vector<id_case> cases = {
        {"gnome-shell-1234-host-zembra-3_TIME48213", 48213},
        {"zembra-key_TIME4294967295", 4294967295u},
        {"_TIME7", 7},
        {"a_TIME1_TIME22", 22}, // the last one counts
        {"", 0},
        {"8f1f0b5c-ba0b-4b1a-a1e3-xdg-activation-token", 0},
        {"x_TIME", 0},
        {"x_TIME12ab", 0},
        {"x_TIME-12", 0},
        {"x_TIME 12", 0},
        {"x_TIME4294967296", 0}, // past a server time
        {"x_TIME99999999999999999999", 0},
    };
    for (const id_case& c : cases)
        EXPECT_EQ(handover::startup_id_time(c.id), c.time) << c.id;
}

// A non-empty DESKTOP_STARTUP_ID wins over the token, and an empty one counts as unset. Whichever
// is taken is left in DESKTOP_STARTUP_ID, while XDG_ACTIVATION_TOKEN is removed in every row.
TEST(StartupIdFromEnvironment, TheX11IdFirstTheTokenTakenOutAndLeftForTheToolkit)
{
    struct env_case {
        const char* x11;
        const char* token;
        std::string taken;
        const char* x11_after;
    };
    const std::vector<env_case> cases = {
        {"x11-id_TIME5", nullptr, "x11-id_TIME5", "x11-id_TIME5"},
        {"x11-id_TIME5", "token-1", "x11-id_TIME5", "x11-id_TIME5"},
        {nullptr, "token-1", "token-1", "token-1"},
        {"", "token-1", "token-1", "token-1"},
        {nullptr, nullptr, "", nullptr},
    };
    for (const env_case& c : cases) {
        // A null value must unset the variable, because the environment outlives a row: without
        // this, x11-id_TIME5 from the second row would still be there in the third.
        auto set = [](const char* name, const char* value) {
            if (value)
                g_setenv(name, value, TRUE);
            else
                g_unsetenv(name);
        };
        set("DESKTOP_STARTUP_ID", c.x11);
        set("XDG_ACTIVATION_TOKEN", c.token);
        EXPECT_EQ(handover::take_startup_id_from_environment(), c.taken);
        EXPECT_EQ(g_getenv("XDG_ACTIVATION_TOKEN"), nullptr);
        // g_getenv gives null for an unset variable, and a std::string cannot be built from null.
        // The placeholder also keeps unset apart from set but empty.
        const char* after = g_getenv("DESKTOP_STARTUP_ID");
        EXPECT_EQ(std::string(after ? after : "(unset)"), std::string(c.x11_after ? c.x11_after : "(unset)"));
    }
    // The environment belongs to the whole process, so the id is removed before another test can
    // see it.
    g_unsetenv("DESKTOP_STARTUP_ID");
}
