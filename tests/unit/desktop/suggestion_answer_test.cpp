#include "desktop/suggestions/suggestion_answer.h"

#include <gtest/gtest.h>

namespace {

using desktop::suggestions::read_answer;

TEST(SuggestionAnswer, TakesTheCompletionsOfTheOpenSearchForm)
{
    const std::string many = [] {
        std::string text = "[\"a\",[";
        for (int i = 0; i < 25; ++i)
            text += (i ? ",\"a" : "\"a") + std::to_string(i) + "\"";
        return text + "]]";
    }();
    const struct {
        const char* what;
        std::string body;
        std::vector<std::string> entries;
        bool answer;
    } cases[] = {
        {"the short form", R"(["zem",["zembra","zemlja"]])", {"zembra", "zemlja"}, true},
        {"with descriptions and addresses",
         R"(["zem",["zembra","zemlja"],["a launcher",""],["https://x.example/1","https://x.example/2"]])",
         {"zembra", "zemlja"}, true},
        {"no completions", R"(["zem",[]])", {}, true},
        {"markup is text", R"(["x",["<img src=x onerror=alert(1)>"]])", {"<img src=x onerror=alert(1)>"}, true},
        {"escapes and other scripts", R"(["z",["caf\u00e9","\u65e5\u672c"]])", {"caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac"},
         true},
        {"line breaks and tabs become spaces", R"(["z",["a\nb\tc\r"]])", {"a b c "}, true},
        {"only strings, none empty, each once", R"(["z",["a",1,null,"",["b"],{"c":1},"  ","a","d"]])", {"a", "d"},
         true},
        {"at most ten", many, {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"}, true},
        {"HTML", "<!DOCTYPE html><html><body>zembra</body></html>", {}, false},
        {"invalid JSON", R"(["zem",["zembra")", {}, false},
        {"empty", "", {}, false},
        {"an object", R"({"query":"zem","results":["zembra"]})", {}, false},
        {"the phrase alone", R"(["zem"])", {}, false},
        {"no phrase first", R"([1,["zembra"]])", {}, false},
        {"completions no array", R"(["zem","zembra"])", {}, false},
        {"a string", R"("zembra")", {}, false},
        {"larger than 64 KiB", "[\"z\",[\"" + std::string(70 * 1024, 'a') + "\"]]", {}, false},
    };
    for (const auto& c : cases) {
        const auto read = read_answer(c.body);
        EXPECT_EQ(read.entries, c.entries) << c.what;
        EXPECT_EQ(read.problem.empty(), c.answer) << c.what << ": " << read.problem;
    }
}

} // namespace
