#include "support/search_url.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchUrl, FillsTheSlotOrAppendsToThePrefix)
{
    const struct {
        std::wstring engine;
        std::wstring phrase; // already escaped
        std::wstring expected;
    } cases[] = {
        // A prefix, as every page before the slot has it.
        {L"https://www.google.com/search?q=", L"a%20b%25c", L"https://www.google.com/search?q=a%20b%25c"},
        {L"", L"a%20b", L"a%20b"},
        {L"https://x.example/?q=", L"", L"https://x.example/?q="},
        // The slot in the middle, at the end, at the start, in the path.
        {L"https://duckduckgo.com/?q={searchTerms}&ia=web", L"a%20b", L"https://duckduckgo.com/?q=a%20b&ia=web"},
        {L"https://x.example/?q={searchTerms}", L"a%20b", L"https://x.example/?q=a%20b"},
        {L"{searchTerms}", L"a", L"a"},
        {L"https://x.example/search/{searchTerms}/", L"%C3%A9", L"https://x.example/search/%C3%A9/"},
        {L"https://x.example/?q={searchTerms}", L"", L"https://x.example/?q="},
        // Every slot is filled; the phrase itself is not searched again.
        {L"https://x.example/{searchTerms}?q={searchTerms}", L"a", L"https://x.example/a?q=a"},
        {L"https://x.example/?q={searchTerms}", L"{searchTerms}", L"https://x.example/?q={searchTerms}"},
        // Only the exact placeholder counts: case and near misses are a prefix.
        {L"https://x.example/?q={searchterms}", L"a", L"https://x.example/?q={searchterms}a"},
        {L"https://x.example/?q={searchTerms", L"a", L"https://x.example/?q={searchTermsa"},
        {L"https://x.example/?q=%s", L"a", L"https://x.example/?q=%sa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeph::search_url(c.engine, c.phrase), c.expected) << std::string(c.engine.begin(), c.engine.end());
}

} // namespace
