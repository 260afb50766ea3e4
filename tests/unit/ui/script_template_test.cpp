#include "html/page_scripts.h"
#include "text/script_template.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct fill_case {
    const char* script;
    ui::script_values values;
    std::optional<std::string> expected;
};

TEST(ScriptTemplate, FillsPlaceholdersAndRefusesMismatches)
{
    const fill_case cases[] = {
        {"f(\"@A@\");", {{"A", "1"}}, "f(1);"},
        {"x = \"@TEXT@\" + \"@TEXT@\";", {{"TEXT", "\"a\\u0022b\""}}, "x = \"a\\u0022b\" + \"a\\u0022b\";"},
        {"g(\"@A@\", \"@B_2@\")", {{"A", "true"}, {"B_2", "false"}}, "g(true, false)"},
        // Not placeholders: no quotes, lower case, empty name, an e-mail.
        {"@A@ \"@a@\" \"@@\" \"me@host\"", {}, "@A@ \"@a@\" \"@@\" \"me@host\""},
        {"", {}, ""},
        // A placeholder no value fills, and a value with no placeholder.
        {"f(\"@A@\")", {}, std::nullopt},
        {"f(\"@A@\")", {{"A", "1"}, {"B", "2"}}, std::nullopt},
        {"f()", {{"A", "1"}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::fill_script(c.script, c.values), c.expected) << c.script;
}

// Every script the layer loads is built in, and takes exactly the values its
// caller gives (page_script stops the program otherwise).
TEST(ScriptTemplate, BuiltInScriptsTakeTheirCallersValues)
{
    const struct {
        const char* name;
        ui::script_values values;
        const char* filled; // what a value put in reads as
    } scripts[] = {
        {"form_completion.js", {{"CHANNEL", "\"zembraForms\""}, {"SUGGESTED", "\"%s, suggestion\""}}, "handlers[\"zembraForms\"]"},
        {"focus_tab_end.js", {{"BACKWARD", "true"}}, "})(true);"},
        {"show_page_problem.js", {{"TEXT", "\"text\""}}, "b.textContent = \"text\";"},
        {"find_page_problem.js", {}, "parsererror"},
        {"script_helpers.js", {}, "var hexUtf16 = function (text)"},
    };
    for (const auto& s : scripts) {
        const std::string text = ui::page_script(s.name, s.values);
        EXPECT_NE(text.find(s.filled), std::string::npos) << s.name;
        EXPECT_EQ(text.find("\"@"), std::string::npos) << s.name;
    }
}

} // namespace
