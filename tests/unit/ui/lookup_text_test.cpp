// What the element lookups answer, read back.
#include "lookup_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LookupText, AnswersAreRead)
{
    struct row {
        std::string text;
        std::string docid;
        std::vector<std::pair<long, char>> elements;
    };
    const row rows[] = {
        {"123.456|0i,1c,2o", "123.456", {{0, 'i'}, {1, 'c'}, {2, 'o'}}},
        {"7|42c", "7", {{42, 'c'}}},
        {"7|", "7", {}}, // nothing by that name
    };
    for (const row& r : rows) {
        std::string docid;
        std::vector<ui::element_ref> found;
        ASSERT_TRUE(ui::parse_lookup(r.text, &docid, &found)) << r.text;
        EXPECT_EQ(docid, r.docid) << r.text;
        std::vector<std::pair<long, char>> got;
        for (const auto& e : found)
            got.emplace_back(e.token, e.kind);
        EXPECT_EQ(got, r.elements) << r.text;
    }
}

TEST(LookupText, MalformedAnswersAreRejected)
{
    for (const char* bad : {"", "0i", "7|i", "7|0", "7|0i,,1c", "7|x0i", "7|0i1c", "7|0i;1c"}) {
        std::string docid;
        std::vector<ui::element_ref> found;
        EXPECT_FALSE(ui::parse_lookup(bad, &docid, &found)) << bad;
    }
}

} // namespace
