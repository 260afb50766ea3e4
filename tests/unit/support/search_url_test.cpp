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

namespace {

TEST(AddressHost, GivesTheHostOfAnHttpAddressOnly)
{
    const struct {
        std::wstring url;
        std::wstring host;
    } cases[] = {
        {L"https://duckduckgo.com/ac/?type=list&q=", L"duckduckgo.com"},
        {L"HTTPS://En.Wikipedia.ORG/w/api.php?search=", L"en.wikipedia.org"},
        {L"http://127.0.0.1:8123/s?q={searchTerms}", L"127.0.0.1"},
        {L"http://[::1]:80/s?q=", L"::1"},
        {L"https://example.org.?q=", L"example.org"},
        {L"https://example.org", L"example.org"},
        {L"https://example.org#x", L"example.org"},
        // Credentials of its own: nothing is sent there.
        {L"https://user:secret@example.org/?q=", L""},
        {L"https://example.org@evil.example/?q=", L""},
        // Not the web.
        {L"file:///tmp/s?q=", L""},
        {L"ftp://example.org/?q=", L""},
        {L"javascript:alert(1)", L""},
        {L"//example.org/?q=", L""},
        {L"", L""},
        {L"https://[::1/?q=", L""},
        {L"https://exa mple.org/?q=", L""},
        {L"https://exa%6Dple.org/?q=", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeph::address_host(c.url), c.host) << std::string(c.url.begin(), c.url.end());
}

TEST(PhraseToSuggest, LeavesOutKeywordsAndBangs)
{
    const std::vector<std::wstring> keywords{L"dd", L"w", L"Gh", L"", L"wt"};
    const struct {
        std::wstring text;
        std::wstring sent;
    } cases[] = {
        {L"cats", L"cats"},
        {L"cats and dogs", L"cats and dogs"},
        {L"  cats  ", L"cats"},
        {L"", L""},
        {L"   ", L""},
        // A keyword or bang at the start chooses the engine.
        {L"w cats", L"cats"},
        {L"W cats", L"cats"},
        {L"!w cats", L"cats"},
        {L"w! cats", L"cats"},
        {L"gh  zembra browser", L"zembra browser"},
        {L"w ", L""},
        {L"!gh ", L""},
        // At the end, a bang, or the start of one being typed.
        {L"cats !w", L"cats"},
        {L"cats w!", L"cats"},
        {L"cats !", L"cats"},
        {L"cats !g", L"cats"},
        {L"!w cats !dd", L"cats"},
        {L"cats !w ", L"cats"},
        // A "!" word that is no keyword is searched, and so sent.
        {L"cats !x", L"cats !x"},
        {L"!x", L"!x"},
        {L"cats!", L"cats!"},
        // One word that typing on may make a keyword or bang is not sent.
        {L"w", L""},
        {L"d", L""},
        {L"dd", L""},
        {L"!", L""},
        {L"!d", L""},
        {L"dd!", L""},
        {L"wi", L"wi"},
        {L"wiki", L"wiki"},
        {L"ddd", L"ddd"},
        // Within the phrase a keyword is a word like any other.
        {L"cats w dogs", L"cats w dogs"},
        {L"cats w", L"cats w"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeph::phrase_to_suggest(c.text, keywords), c.sent) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(zeph::phrase_to_suggest(L"w", {}), L"w");
}

} // namespace
