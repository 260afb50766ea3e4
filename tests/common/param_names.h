// Names for the cases of a parameterised test, taken from each table row's
// own description, so that the output says which row failed:
// Table/UrlEscape.EscapesAsTheSearchUrlNeeds/space_and_percent, not /0.
//   INSTANTIATE_TEST_SUITE_P(Table, UrlEscape, testing::ValuesIn(rows), zembra_test::row_name{});
// with a member `name` (text) in every row.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zembra_test {

// A description as a test name: letters and digits kept, every run of
// anything else one underscore, none at either end.
inline std::string test_name_of(const std::string& description)
{
    std::string name;
    bool gap = false;
    for (const char c : description) {
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
            if (gap && !name.empty())
                name.push_back('_');
            name.push_back(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

struct row_name {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return test_name_of(info.param.name);
    }
};

} // namespace zembra_test
