// What the element scripts answer, read back: the elements a lookup found
// with what the dialog reads of each, and one element after a write.
#include "text/lookup_text.h"

#include <gtest/gtest.h>

namespace {

constexpr auto input = ui::element_kind::input;
constexpr auto check = ui::element_kind::check_box_or_radio;
constexpr auto other = ui::element_kind::other;

ui::element_state element(long token, ui::element_kind kind, bool checked, bool indeterminate,
                          std::optional<std::wstring> value)
{
    return {token, kind, checked, indeterminate, std::move(value)};
}

TEST(LookupText, ElementsAreRead)
{
    struct row {
        std::string text;
        ui::element_state state;
    };
    const row rows[] = {
        {"0i00s", element(0, input, false, false, L"")}, // an empty value
        {"12i00s00610020", element(12, input, false, false, L"a ")},
        {"3c10s006f006e", element(3, check, true, false, L"on")},
        {"3c01s", element(3, check, false, true, L"")},
        {"3c11s", element(3, check, true, true, L"")},
        {"44o00n", element(44, other, false, false, std::nullopt)}, // no value at all, as a span
        {"5o00s00e9d83dde00", element(5, other, false, false, L"\u00e9\U0001F600")},
        {"2147483647i00n", element(2147483647, input, false, false, std::nullopt)},
    };
    for (const row& r : rows) {
        auto parsed = ui::parse_element_state(r.text);
        ASSERT_TRUE(parsed.has_value()) << r.text;
        EXPECT_EQ(*parsed, r.state) << r.text;
    }
}

TEST(LookupText, MalformedElementsAreRejected)
{
    const char* const bad[] = {
        "",
        "i00n", // no token
        "-1i00n",
        "+1i00n",
        " 1i00n",
        "99999999999999999999i00n", // beyond a long
        "1x00n", // unknown kind
        "1i20n", // a flag that is neither 0 nor 1
        "1i0n",
        "1i00", // neither n nor s
        "1i00q",
        "1i00n0061", // no value, yet text after it
        "1i00s006", // not whole code units
        "1i00s00g1",
        "1i00s0061,",
    };
    for (const char* text : bad)
        EXPECT_FALSE(ui::parse_element_state(text).has_value()) << text;
}

TEST(LookupText, AnswersAreRead)
{
    struct row {
        std::string text;
        std::string docid;
        std::vector<ui::element_state> elements;
    };
    const row rows[] = {
        {"123.456|0i00s0061,1c10s006f006e,2o00n",
         "123.456",
         {element(0, input, false, false, L"a"), element(1, check, true, false, L"on"),
          element(2, other, false, false, std::nullopt)}},
        {"7|42c01s", "7", {element(42, check, false, true, L"")}},
        {"7|", "7", {}}, // nothing by that name
    };
    for (const row& r : rows) {
        auto answer = ui::parse_lookup(r.text);
        ASSERT_TRUE(answer.has_value()) << r.text;
        EXPECT_EQ(answer->docid, r.docid) << r.text;
        EXPECT_EQ(answer->elements, r.elements) << r.text;
    }
}

TEST(LookupText, MalformedAnswersAreRejected)
{
    const char* const bad[] = {
        "",
        "0i00n", // no document id
        "|0i00n",
        "7|i00n",
        "7|0i", // the kind alone, without state
        "7|0i00n,",
        "7|0i00n,,1c00n",
        "7|,0i00n",
        "7|0i00n;1c00n",
        "7|0i00s00610062x",
    };
    for (const char* text : bad)
        EXPECT_FALSE(ui::parse_lookup(text).has_value()) << text;
}

ui::named_element named(std::wstring id, std::optional<std::wstring> name, ui::element_state state)
{
    return {std::move(id), std::move(name), std::move(state)};
}

TEST(LookupText, SnapshotsAreReadAndMalformedOnesRejected)
{
    struct row {
        std::string text;
        std::optional<std::vector<ui::named_element>> elements; // nothing: rejected
    };
    const row rows[] = {
        {"7|", std::vector<ui::named_element>{}}, // nothing named at all
        {"7|0070.-.0i00s0061,.n00750072006c.1i00s0075,00e9d83dde00.n.2c10n",
         std::vector<ui::named_element>{
             named(L"p", std::nullopt, element(0, input, false, false, L"a")), // an id alone
             named(L"", L"url", element(1, input, false, false, L"u")), // a name alone
             named(L"\u00e9\U0001F600", L"", element(2, check, true, false, std::nullopt)), // an empty name
         }},
        {"|0070.-.0i00n", std::nullopt}, // no document id
        {"7|0070.0i00n", std::nullopt}, // one dot
        {"7|0070..0i00n", std::nullopt}, // neither "-" nor "n"
        {"7|0070.x.0i00n", std::nullopt},
        {"7|0070.n007.0i00n", std::nullopt}, // a name of half a code unit
        {"7|007.-.0i00n", std::nullopt},
        {"7|0070.-.0x00n", std::nullopt}, // a state that does not parse
        {"7|0070.-.0i00n,", std::nullopt},
        {"7|0070.-.0i00n.1", std::nullopt},
    };
    for (const row& r : rows) {
        auto answer = ui::parse_snapshot(r.text);
        ASSERT_EQ(answer.has_value(), r.elements.has_value()) << r.text;
        if (!answer)
            continue;
        EXPECT_EQ(answer->docid, "7") << r.text;
        EXPECT_EQ(answer->elements, *r.elements) << r.text;
    }
}

TEST(LookupText, ASnapshotFindsWhatALookupByIdOrNameFinds)
{
    // As the page's "all" collection: id and name alike, in document
    // order, letter case counting.
    const std::vector<ui::named_element> page = {
        named(L"engine0", L"engine", element(0, check, true, false, L"on")),
        named(L"", L"url", element(1, input, false, false, L"u0")),
        named(L"engine1", L"engine", element(2, check, false, false, L"on")),
        named(L"url", std::nullopt, element(3, other, false, false, std::nullopt)),
        named(L"p", L"q", element(4, input, false, false, L"phrase")),
    };
    struct row {
        std::wstring identifier;
        std::vector<long> tokens;
    };
    const row rows[] = {
        {L"engine", {0, 2}}, {L"engine1", {2}}, {L"url", {1, 3}}, {L"p", {4}},
        {L"q", {4}},         {L"URL", {}},      {L"u0", {}},      {L"phrase", {}},
    };
    for (const row& r : rows) {
        std::vector<long> tokens;
        for (const ui::element_state& e : ui::named_by(page, r.identifier))
            tokens.push_back(e.token);
        EXPECT_EQ(tokens, r.tokens) << std::string(r.identifier.begin(), r.identifier.end());
    }
}

} // namespace
