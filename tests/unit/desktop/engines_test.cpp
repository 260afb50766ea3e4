// The engine readers against damaged and odd files, the templates they turn
// into page addresses, and the page's engine blocks added with the rest of
// the page kept byte for byte.
#include "desktop/engines/address_template.h"
#include "desktop/engines/engine_page.h"
#include "desktop/engines/found_engines.h"
#include "desktop/engines/mozlz4.h"
#include "desktop/engines/site_icons.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>
#include <lz4.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace desktop::engines;
namespace fs = std::filesystem;

// Creates the missing folders first, since the tests write into profile trees that do not exist
// yet. Binary mode keeps NUL and high bytes as given, and an existing file is replaced. The
// unnamed stream closes at the end of the statement, so the bytes are on disk before a reader
// opens the path.
void write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string rather than an error, so a missing page shows
// up as a failed comparison with the expected text.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the container the decoder expects: eight magic bytes, the plain size as four
// little-endian bytes, then one raw LZ4 block. For the 14 bytes of {"engines":[]} the size field
// is 0E 00 00 00 and the block starts at offset 12. The damage tests cut and patch the result at
// these offsets.
std::string mozlz4(const std::string& json)
{
    // The bound is the worst case for input that does not compress, so the compressor cannot run
    // out of room.
    std::string block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(json.size()))), '\0');
    const int size =
        LZ4_compress_default(json.data(), block.data(), static_cast<int>(json.size()), static_cast<int>(block.size()));
    // Without this cut the unused NUL bytes of the buffer would count as part of the block.
    block.resize(static_cast<std::size_t>(size));
    const auto n = static_cast<std::uint32_t>(json.size());
    // The length is given because the eighth magic byte is a NUL: built from the bare literal, the
    // string would stop after seven bytes and shift the size and the block by one.
    return std::string("mozLz40\0", 8) +
           std::string{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24 & 0xFF)} + block;
}

// Builds a real database file from statements separated by semicolons; opening creates the file
// when it is missing. A failed ASSERT leaves only this helper, not the test that called it, so the
// caller runs on and fails at its own checks.
void sql(const fs::path& path, const std::string& statements)
{
    fs::create_directories(path.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocated the message, so SQLite must free it. After a successful run the pointer is
    // still null, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Points each search path at a folder below the temporary home, so what the tests find is what
// they wrote there. The single entry of data_dirs plays the part of the system-wide folder, apart
// from the person's own data_home.
search_places places_in(const zembra_test::temp_dir& home)
{
    search_places places;
    places.home = home.path().string();
    places.config_home = (home.path() / ".config").string();
    places.data_home = (home.path() / ".local/share").string();
    places.data_dirs = {(home.path() / "system").string()};
    return places;
}

TEST(Templates, BecomeAnAddressWithTheSlotOrAreSkippedWithTheReason)
{
    // One template per rule. The phrase slot stays as {searchTerms}, {inputEncoding} takes the
    // charset, and the optional {count?} becomes nothing. {google:RLZ} may vanish, but
    // {google:searchClient} makes the whole template unusable. The windows-1251 row differs from a
    // good one in its charset, and the last two fail for their scheme even though they have a
    // slot.
    const struct {
        std::string url, charset, expected; // expected empty: skipped
    } cases[] = {
        {"https://duckduckgo.com/?q={searchTerms}", "", "https://duckduckgo.com/?q={searchTerms}"},
        {"https://x.example/s/{searchTerms}/?ie={inputEncoding}&n={count?}", "UTF-8",
         "https://x.example/s/{searchTerms}/?ie=UTF-8&n="},
        {"{google:baseURL}search?q={searchTerms}&{google:RLZ}", "", "https://www.google.com/search?q={searchTerms}&"},
        {"{google:baseURL}search?q={searchTerms}&{google:searchClient}", "", ""},
        {"https://x.example/?q={searchTerms}", "windows-1251", ""},
        {"https://x.example/?q=", "", ""}, // no place for the phrase
        {"chrome://bookmarks/?q={searchTerms}", "", ""},
        {"javascript:alert({searchTerms})", "", ""},
    };
    for (const auto& c : cases) {
        const template_result result = resolve_template(c.url, c.charset);
        EXPECT_EQ(result.url, c.expected) << c.url;
        EXPECT_EQ(result.usable(), !c.expected.empty()) << c.url;
        // A reason is given exactly when the template is not usable, so a caller can test either
        // one.
        EXPECT_EQ(result.reason.empty(), result.usable()) << c.url;
    }
    // Keyword bookmarks mark the phrase with a lower-case %s, which turns into the common slot. An
    // upper-case %S and an address without a marker are both refused.
    EXPECT_EQ(resolve_keyword_bookmark("https://kw.example/?q=%s&l=en").url,
              "https://kw.example/?q={searchTerms}&l=en");
    EXPECT_FALSE(resolve_keyword_bookmark("https://kw.example/?q=%S").usable());
    EXPECT_FALSE(resolve_keyword_bookmark("https://kw.example/plain").usable());
    // The C++ literal holds one backslash, so the query is \{@}, the whole phrase. Numbered words
    // such as \{1} and \{2} cannot be expressed with a single slot and are refused, and so is a
    // charset other than UTF-8.
    EXPECT_EQ(resolve_kde_query("https://www.google.com/search?q=\\{@}&ie=UTF-8", "").url,
              "https://www.google.com/search?q={searchTerms}&ie=UTF-8");
    EXPECT_FALSE(resolve_kde_query("https://x.example/?a=\\{1}&b=\\{2}", "").usable());
    EXPECT_FALSE(resolve_kde_query("https://x.example/?q=\\{@}", "iso-8859-1").usable());
}

TEST(Mozlz4, DecodesWholeBlocksAndRefusesDamagedOnes)
{
    const std::string json = R"({"engines":[]})";
    const std::string good = mozlz4(json);
    std::string text, reason;
    ASSERT_TRUE(decode_mozlz4(good, text, reason)) << reason;
    EXPECT_EQ(text, json);
    // Each entry damages a different part. Ten bytes hold the magic but end inside the size field.
    // The changed magic differs in its digit only, since substr(7) brings back the NUL and all
    // that follows. The last claims 0x7FFFFFFF, that is 2147483647 bytes, in front of an intact
    // block, so the claimed size itself has to be questioned.
    const std::string bad[] = {
        good.substr(0, good.size() - 3), // cut short
        good.substr(0, 10),
        "",
        "mozLz41" + good.substr(7), // another magic
        good.substr(0, 8) + std::string("\xff\xff\xff\x7f", 4) + good.substr(12), // an impossible size
    };
    for (const std::string& bytes : bad) {
        // Cleared in each round so that a message left by the previous entry cannot pass for this
        // one's.
        reason.clear();
        EXPECT_FALSE(decode_mozlz4(bytes, text, reason));
        EXPECT_FALSE(reason.empty());
    }
}

// Three profiles cover the three outcomes: readable, named but absent, and damaged. Each gives one
// source, in the order of profiles.ini, and a problem in one does not stop the others from being
// read.
TEST(Firefox, ReadsEnginesAndKeywordBookmarksAndReportsDamage)
{
    zembra_test::temp_dir home;
    const fs::path root = home.path() / ".mozilla/firefox";
    write(root / "profiles.ini",
          "[Profile0]\nName=main\nIsRelative=1\nPath=abc.main\n\n"
          "[Profile1]\nName=gone\nIsRelative=0\nPath=/nowhere/at/all\n\n"
          "[Profile2]\nName=broken\nIsRelative=1\nPath=def.broken\n");
    // Slot lists its suggestions address before the search address, so the reader has to choose by
    // type and not take the first. The last three entries are each skipped for another cause: a
    // POST form, a built-in engine without any address, and a charset that is not UTF-8.
    write(root / "abc.main/search.json.mozlz4", mozlz4(R"({"engines":[
            {"_name":"Slot","_metaData":{"alias":"sl"},"_urls":[{"template":"https://s.example/ac","type":"application/x-suggestions+json","params":[{"name":"q","value":"{searchTerms}"}]},{"template":"https://s.example/f/{searchTerms}/x","params":[]}]},
            {"_name":"Params","_urls":[{"template":"https://p.example/s","params":[{"name":"q","value":"{searchTerms}"},{"name":"l","value":"de"}]}]},
            {"_name":"Posted","_urls":[{"template":"https://post.example/","method":"POST"}]},
            {"_name":"Google","_isConfigEngine":true,"_metaData":{"order":1}},
            {"_name":"Latin","queryCharset":"ISO-8859-1","_urls":[{"template":"https://l.example/?q={searchTerms}"}]}
          ]})"));
    // The title in moz_places is NULL, so the name Keyworded can only come from the bookmark whose
    // fk points at the same place. The second keyword carries post data, which an address cannot
    // express, so it ends up among the skipped.
    sql(root / "abc.main/places.sqlite",
        "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
        "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, fk INTEGER, title TEXT);"
        "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY, keyword TEXT, place_id INTEGER, post_data TEXT);"
        "INSERT INTO moz_places VALUES (1, 'https://kw.example/?q=%s', NULL), (2, 'https://f.example/', NULL);"
        "INSERT INTO moz_bookmarks VALUES (1, 1, 'Keyworded'), (2, 2, 'Form');"
        "INSERT INTO moz_keywords VALUES (1, 'kw', 1, NULL), (2, 'fo', 2, 'q=%s');");
    // Fourteen bytes are the whole 12-byte header and two bytes of the block: magic and size look
    // right, and only the decompression can notice the loss.
    write(root / "def.broken/search.json.mozlz4", mozlz4(R"({"engines":[]})").substr(0, 14));
    write(root / "def.broken/places.sqlite", "this is not a database, though it is named like one");

    const std::vector<engine_source> sources = read_firefox(places_in(home));
    // An ASSERT, because the lines below index the vector and would read past its end if a source
    // were missing.
    ASSERT_EQ(sources.size(), 3u);
    const engine_source& main = sources[0];
    EXPECT_EQ(main.problem, "");
    ASSERT_EQ(main.engines.size(), 3u);
    EXPECT_EQ(main.engines[0].url, "https://s.example/f/{searchTerms}/x");
    EXPECT_EQ(main.engines[0].keyword, "sl");
    // The suggestions template has no query of its own, so its parameters are joined on: ac plus q
    // gives ac?q={searchTerms}. The search address of Params below is built the same way, with &
    // before the second parameter.
    EXPECT_EQ(main.engines[0].suggest, "https://s.example/ac?q={searchTerms}");
    EXPECT_EQ(main.engines[1].suggest, "");
    EXPECT_EQ(main.engines[1].url, "https://p.example/s?q={searchTerms}&l=de");
    EXPECT_EQ(main.engines[2].name, "Keyworded");
    EXPECT_EQ(main.engines[2].url, "https://kw.example/?q={searchTerms}");
    EXPECT_EQ(main.engines[2].keyword, "kw");
    std::vector<std::string> skipped;
    for (const skipped_engine& s : main.skipped) {
        skipped.push_back(s.name);
        EXPECT_FALSE(s.reason.empty()) << s.name;
    }
    // Order matters here: the skipped entries of search.json come first, in file order, then the
    // skipped keyword bookmark. Each must also carry a reason, which the loop checks.
    EXPECT_EQ(skipped, (std::vector<std::string>{"Posted", "Google", "Latin", "Form"}));
    // profiles.ini names a folder that is not there.
    EXPECT_NE(sources[1].problem.find("/nowhere/at/all"), std::string::npos) << sources[1].problem;
    // A cut-short search.json and a places.sqlite that is no database: both told.
    EXPECT_NE(sources[2].problem.find("search.json.mozlz4"), std::string::npos) << sources[2].problem;
    // The same message must name this file as well as search.json.mozlz4, so the second failure
    // may not overwrite the first.
    EXPECT_NE(sources[2].problem.find("places.sqlite"), std::string::npos) << sources[2].problem;
    EXPECT_TRUE(sources[2].engines.empty());
}

// One good profile stands beside two whose Web Data cannot be used, one being a valid database
// without the expected table and the other no database at all.
TEST(Chromium, ReadsWebDataAndTellsADatabaseOfAnotherKind)
{
    zembra_test::temp_dir home;
    const fs::path root = home.path() / ".config/chromium";
    // Only Default is listed here, under the name Work. The other two profile folders are absent
    // from the list and still have to be reported as sources.
    write(root / "Local State", R"({"profile":{"info_cache":{"Default":{"name":"Work"}}}})");
    // Of the three rows only Mid is usable. Posted sends its phrase in the request body, and
    // Google needs {google:searchClient}, which the template rules refuse. That makes one engine
    // and two skipped.
    sql(root / "Default/Web Data",
        "CREATE TABLE keywords (id INTEGER PRIMARY KEY, short_name TEXT, keyword TEXT, favicon_url TEXT, url TEXT,"
        " input_encodings TEXT, search_url_post_params TEXT, suggest_url TEXT);"
        "INSERT INTO keywords VALUES (1, 'Mid', 'md', '', 'https://m.example/s/{searchTerms}/r', 'UTF-8', '',"
        " 'https://m.example/ac?q={searchTerms}'),"
        " (2, 'Posted', 'po', '', 'https://p.example/', '', 'q={searchTerms}', ''),"
        " (3, 'Google', 'google.com', '', '{google:baseURL}search?q={searchTerms}&{google:searchClient}', '', '',"
        " '{google:baseSuggestURL}search?q={searchTerms}');");
    sql(root / "Profile 1/Web Data", "CREATE TABLE other (a TEXT);");
    // 4096 bytes of x do not begin with an SQLite header, so reading it as a database fails, while
    // the file before this one opens and merely lacks the keywords table.
    write(root / "Profile 2/Web Data", std::string(4096, 'x'));
    const std::vector<engine_source> sources = read_chromium_family(places_in(home));
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].title.find("Work") != std::string::npos, true) << sources[0].title;
    ASSERT_EQ(sources[0].engines.size(), 1u);
    EXPECT_EQ(sources[0].engines[0].url, "https://m.example/s/{searchTerms}/r");
    EXPECT_EQ(sources[0].engines[0].keyword, "md");
    EXPECT_EQ(sources[0].engines[0].suggest, "https://m.example/ac?q={searchTerms}");
    EXPECT_EQ(sources[0].skipped.size(), 2u);
    // Both failures must look alike to the caller: a source without engines whose problem names
    // the file.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_TRUE(sources[i].engines.empty());
        EXPECT_NE(sources[i].problem.find("Web Data"), std::string::npos) << sources[i].problem;
    }
}

// Five file names are in play, with one fate each: gg and mine become engines, other and words are
// skipped with an entry, and wp disappears without one.
TEST(Kde, ReadsWebShortcutsWithTheUsersOwnFirst)
{
    zembra_test::temp_dir home;
    const search_places places = places_in(home);
    const fs::path system = fs::path(places.data_dirs[0]) / "kf5/searchproviders";
    // The four backslashes in the literal put two into the file, and the escape rule of desktop
    // files turns these into one, leaving \{@} as the query to resolve.
    write(system / "gg.desktop",
          "[Desktop Entry]\nName=Google\nKeys=gg,google\nQuery=https://www.google.com/search?q=\\\\{@}\n");
    write(system / "wp.desktop", "[Desktop Entry]\nName=Wikipedia\nKeys=wp\nQuery=https://w.example/?s=\\\\{@}\n");
    write(system / "words.desktop", "[Desktop Entry]\nName=Words\nKeys=wo\nQuery=https://x.example/?a=\\\\{1}\n");
    write(system / "other.desktop", "[Desktop Entry]\nName=Other\nKeys=ot\nQuery=https://o.example/?s=\\\\{@}\n");
    // The person's file has the same name as the system's and takes its place. Being hidden, it
    // removes Wikipedia even though wp is among the preferred shortcuts, so it appears neither as
    // an engine nor as skipped.
    write(fs::path(places.data_home) / "kf5/searchproviders/wp.desktop", "[Desktop Entry]\nHidden=true\n");
    write(fs::path(places.data_home) / "kf5/searchproviders/mine.desktop",
          "[Desktop Entry]\nName=Mine\nKeys=mi\nQuery=https://m.example/\\\\{@}/x\n");
    // Of the system's shortcuts, only the preferred ones; the person's own always.
    write(fs::path(places.config_home) / "kuriikwsfilterrc",
          "[General]\nPreferredWebShortcuts=gg,wp,words\nDefaultWebShortcut=gg\n");
    const std::vector<engine_source> sources = read_kde_shortcuts(places);
    ASSERT_EQ(sources.size(), 1u);
    ASSERT_EQ(sources[0].engines.size(), 2u);
    EXPECT_EQ(sources[0].engines[0].keyword, "gg");
    EXPECT_EQ(sources[0].engines[0].url, "https://www.google.com/search?q={searchTerms}");
    EXPECT_EQ(sources[0].engines[1].keyword, "mi");
    EXPECT_EQ(sources[0].engines[1].url, "https://m.example/{searchTerms}/x");
    // Other is skipped because ot is not among the preferred shortcuts. Words is preferred, but
    // its query asks for the single word \{1}, which has no slot to map to.
    ASSERT_EQ(sources[0].skipped.size(), 2u);
    EXPECT_EQ(sources[0].skipped[0].name, "Other");
    EXPECT_EQ(sources[0].skipped[1].name, "Words");
}

TEST(OpenSearch, ReadsADescriptionAndRefusesWhatIsNotOne)
{
    zembra_test::temp_dir dir;
    const fs::path good = dir.path() / "good.xml";
    // The suggestions address comes first again, so the type decides which one is the search. The
    // name holds escaped markup: the reader must return it decoded as plain text, and escaping it
    // again is left to whoever writes it into a page.
    write(good, R"(<?xml version="1.0" encoding="UTF-8"?>
<OpenSearchDescription xmlns="http://a9.com/-/spec/opensearch/1.1/">
  <ShortName>&lt;script&gt;alert(1)&lt;/script&gt; Search</ShortName>
  <Url type="application/x-suggestions+json" template="https://o.example/suggest?q={searchTerms}"/>
  <Url type="text/html" template="https://o.example/s?q={searchTerms}&amp;ia=web"/>
</OpenSearchDescription>)");
    engine_source source = read_opensearch_file(good.string());
    ASSERT_EQ(source.engines.size(), 1u) << source.problem;
    EXPECT_EQ(source.engines[0].name, "<script>alert(1)</script> Search");
    EXPECT_EQ(source.engines[0].url, "https://o.example/s?q={searchTerms}&ia=web");
    EXPECT_EQ(source.engines[0].suggest, "https://o.example/suggest?q={searchTerms}");

    const fs::path huge = dir.path() / "huge.xml";
    {
        // The inner scope closes the stream, so all 50 chunks of 1 MiB are flushed before the file
        // is read. Writing in chunks avoids building the 52428800 bytes of text in memory.
        std::ofstream out(huge, std::ios::binary);
        out << "<?xml version=\"1.0\"?><OpenSearchDescription><ShortName>";
        const std::string chunk(1 << 20, 'a');
        for (int i = 0; i < 50; ++i)
            out << chunk;
        out << "</ShortName></OpenSearchDescription>";
    }
    const fs::path posted = dir.path() / "post.xml";
    write(
        posted,
        R"(<OpenSearchDescription><ShortName>P</ShortName><Url type="text/html" method="post" template="https://p.example/"/></OpenSearchDescription>)");
    // The name consists only of an entity that points at a local file, so expanding it would copy
    // that file into the engine's name.
    const fs::path entity = dir.path() / "entity.xml";
    write(entity,
          "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><OpenSearchDescription><ShortName>&e;"
          "</ShortName><Url template=\"https://e.example/?q={searchTerms}\"/></OpenSearchDescription>");
    // Too large, not there, and a path that runs through a regular file as if it were a folder. In
    // each case the caller gets a problem and no engines.
    for (const fs::path& bad : {huge, dir.path() / "missing.xml", dir.path() / "good.xml/not"}) {
        source = read_opensearch_file(bad.string());
        EXPECT_TRUE(source.engines.empty()) << bad;
        EXPECT_FALSE(source.problem.empty()) << bad;
    }
    // A description that can be read but offers only a POST form is a skipped engine, unlike the
    // unreadable files above, which have no engine to report.
    source = read_opensearch_file(posted.string());
    EXPECT_TRUE(source.engines.empty());
    ASSERT_EQ(source.skipped.size(), 1u);
    // An external entity is never read into the name.
    source = read_opensearch_file(entity.string());
    // The check allows two outcomes, no engine at all or an engine with the entity left out. The
    // text root: would be there if the password file had been read in.
    for (const found_engine& engine : source.engines)
        EXPECT_EQ(engine.name.find("root:"), std::string::npos);
}

// Full of details that parsing and writing out again would lose: mixed quotes, runs of spaces, a
// space before >, comments, an entity inside style and a CDATA section. The keyword is an
// upper-case W so that a lower-case w can clash with it.
const char* const hand_edited = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- my own page: keep this comment,   its   spaces -->
<html xmlns="http://www.w3.org/1999/xhtml" lang='en'>
<head><style>/* &amp; */ .x { color: red }</style></head>
<body>
<form>
  <input type="text" id="p" name="p"/>
  <div class="engines" >
        <label class="engine" for="e-one">
          <input type="radio" name="engine" id="e-one" value="one" data-keyword='W' checked="checked"/>
          <input type="hidden" name="url" value="https://one.example/?q=&amp;x=1"/>
          One &amp; only
        </label><!-- after one -->
  </div>
</form>
<script>//<![CDATA[
  if (1 < 2 && true) {}
//]]></script>
</body>
</html>
)";

TEST(EnginePage, AddsBlocksAfterTheLastEngineAndKeepsEveryOtherByte)
{
    const page_engines before = read_page_engines(hand_edited);
    ASSERT_EQ(before.problem, "");
    ASSERT_EQ(before.engines.size(), 1u);
    EXPECT_EQ(before.engines[0].name, "One & only");
    EXPECT_EQ(before.engines[0].url, "https://one.example/?q=&x=1");

    // The first entry clashes with the page's W and has markup in its name, from which the id
    // e-b-bold-b-quoted is expected. The third clashes with ic from this same batch. The fourth
    // repeats the name of an engine on the page, which is allowed but must not repeat its id.
    const std::vector<found_engine> adding = {
        {"<b>Bold</b> & \"quoted\"", "w", "https://b.example/s/{searchTerms}/?a=1&b=2", "",
         "https://b.example/ac?q={searchTerms}&t=1"},
        {"Icon", "ic", "https://i.example/?q={searchTerms}", "data:image/png;base64,AAAA", ""},
        {"Again", "IC", "https://a.example/?q={searchTerms}", "", ""},
        {"One & only", "", "https://o2.example/?q={searchTerms}", "", ""},
    };
    const added_engines added = add_engines(hand_edited, adding);
    ASSERT_EQ(added.problem, "");
    // One entry for each engine passed in, in the same order, and empty where nothing was left
    // off. Keywords are compared without regard to case: w loses to W on the page, IC to the ic
    // added just before it.
    EXPECT_EQ(added.keywords_left_off, (std::vector<std::string>{"w", "", "IC", ""}));

    // Everything but the inserted blocks is as it was.
    const std::string original = hand_edited;
    // The page has a single engine, so the first closing label is also the last one. The blocks
    // must go in right behind it, before the comment on the same line, which therefore belongs to
    // the tail compared below.
    const std::string anchor = "</label>";
    const std::size_t at = original.find(anchor) + anchor.size();
    ASSERT_EQ(added.text.compare(0, at, original, 0, at), 0);
    const std::string tail = original.substr(at);
    // Checked first because a text shorter than the tail would make the subtraction below wrap
    // around.
    ASSERT_GE(added.text.size(), tail.size());
    EXPECT_EQ(added.text.substr(added.text.size() - tail.size()), tail);

    const page_engines after = read_page_engines(added.text);
    ASSERT_EQ(after.problem, "");
    ASSERT_EQ(after.engines.size(), 5u);
    EXPECT_EQ(after.engines[1].name, "<b>Bold</b> & \"quoted\"");
    // A clashing keyword costs the engine its keyword, not its place on the page.
    EXPECT_EQ(after.engines[1].keyword, "");
    EXPECT_EQ(after.engines[1].url, "https://b.example/s/{searchTerms}/?a=1&b=2");
    EXPECT_EQ(after.engines[2].icon, "data:image/png;base64,AAAA");
    EXPECT_EQ(after.engines[2].keyword, "ic");
    EXPECT_EQ(after.engines[3].keyword, "");
    // Ids stay unique; the markup in a name is text, never an element.
    EXPECT_NE(after.engines[4].id, after.engines[0].id);
    EXPECT_EQ(added.text.find("<b>Bold"), std::string::npos);
    // In text, the angle brackets and the ampersand are escaped while quotes stay as they are.
    // Inside attributes quotes need escaping too, as the browser test shows.
    EXPECT_NE(added.text.find("&lt;b&gt;Bold&lt;/b&gt; &amp; \"quoted\""), std::string::npos);
    // An engine's suggestions address goes with it; the others have none.
    EXPECT_NE(added.text.find("data-suggest=\"https://b.example/ac?q={searchTerms}&amp;t=1\""), std::string::npos);
    // Searches on from one character past the first hit, so finding nothing means the attribute
    // occurs once.
    EXPECT_EQ(added.text.find("data-suggest=", added.text.find("data-suggest=") + 1), std::string::npos);
    // The blocks take the page's own indentation.
    EXPECT_NE(added.text.find("</label>\n        <label class=\"engine\" for=\"e-b-bold-b-quoted\">\n"
                              "          <input type=\"radio\""),
              std::string::npos)
        << added.text;
}

TEST(EnginePage, RefusesPagesWhoseEnginesAreNotInTheUsualForm)
{
    // Each page breaks another expectation: a radio outside a label, no box, a block without its
    // url field, markup that is not well formed, and a page in the usual form whose declared
    // encoding is not UTF-8 and which holds a byte that is not valid UTF-8.
    const std::string pages[] = {
        "<html><body><input name=\"engine\" type=\"radio\"/></body></html>", // outside a label
        "<html><body><p>no engines</p></body></html>", // no box
        "<html><body><div class=\"engines\"><label class=\"engine\"><input name=\"engine\"/></label></div></body></html>",
        "<html><body><div class=\"engines\"></body></html>", // not XML
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html><body><div class=\"engines\"><label class=\"engine\">"
        "<input name=\"engine\"/><input name=\"url\" value=\"x\"/>\xe9</label></div></body></html>",
    };
    for (const std::string& page : pages) {
        // The engine to add is valid, so a refusal can only come from the page.
        const added_engines added = add_engines(page, {{"N", "", "https://n.example/?q={searchTerms}", "", ""}});
        EXPECT_FALSE(added.problem.empty()) << page;
        // With a problem set the text stays empty, so a caller has no half-edited page to write.
        EXPECT_TRUE(added.text.empty()) << page;
    }
}

TEST(EnginePage, PlansWhatIsNewAndWhatClashes)
{
    // The address ends in ?q= without a slot. That means the same as ?q={searchTerms}, because the
    // phrase then goes at the end, and the plan has to see the two as one engine.
    const std::vector<page_engine> page = {{"e-a", "A", "dd", "https://a.example/?q=", "", ""}};
    engine_source one, two;
    one.engines = {{"A again", "x", "https://a.example/?q={searchTerms}", "", ""},
                   {"B", "DD", "https://b.example/{searchTerms}", "", ""}};
    two.engines = {{"B twice", "y", "https://b.example/{searchTerms}", "", ""},
                   {"C", "x", "https://c.example/{searchTerms}", "", ""}};
    // The plan is indexed by source, then by engine, and earlier entries count for later ones. B
    // is new but its DD clashes with the page's dd. B twice is already present because the first
    // source brings the same address. C may have x, since A again, which also wanted x, is present
    // and will not be added.
    const auto plan = plan_import(page, {one, two});
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_TRUE(plan[0][0].present);
    EXPECT_FALSE(plan[0][1].present);
    EXPECT_TRUE(plan[0][1].keyword_clashes);
    EXPECT_TRUE(plan[1][0].present);
    EXPECT_FALSE(plan[1][1].keyword_clashes);
}

// Three blocks in different shapes: A spread over lines, B on one line with a double space, single
// quotes, its name in a span and a br behind it, and C without a keyword. An edit that wrote
// blocks anew would flatten these differences.
const char* const three_engines = R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml">
<head><style>/* mine */</style></head>
<body><form>
  <input type="text" id="p" name="p"/>
  <div class="engines">
    <!-- first comes A -->
    <label class="engine" for="e-a">
      <input type="radio" name="engine" id="e-a" value="a" data-keyword="a"/>
      <input type="hidden" name="url" value="https://a.example/?q="/>
      A &amp; co
    </label>
    <label  class='engine' for="e-b"><input type="radio" name="engine" id="e-b" value="b" data-keyword="b"/><input type="hidden" name="url" value="https://b.example/{searchTerms}/x"/><span class="mine">B</span></label><br/>
    <label class="engine" for="e-c">
      <input type="radio" name="engine" id="e-c" value="c"/>
      <input type="hidden" name="url" value="https://c.example/?q="/>
      C
    </label>
  </div>
</form><script>if (1 &lt; 2) {}</script></body>
</html>
)";

// The page with its engine blocks taken out: what no edit may change.
std::string replace_once(std::string text, const std::string& what, const std::string& with)
{
    const std::size_t at = text.find(what);
    // Only the first occurrence is replaced. When there is none the text comes back unchanged
    // without any sign, so the caller should check that the change took hold.
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// Copies what lies between the blocks and jumps over each one. The spaces, comments and br between
// blocks are kept, so comparing two results also shows whether an edit touched them. Each opening
// label needs a closing one and labels may not be nested, or the jump lands in the wrong place.
std::string without_blocks(const std::string& text)
{
    std::string rest;
    std::size_t at = 0;
    for (std::size_t start; (start = text.find("<label", at)) != std::string::npos;) {
        rest += text.substr(at, start - at);
        // 8 is the length of the closing tag, so the next search starts just behind it.
        at = text.find("</label>", start) + 8;
    }
    return rest + text.substr(at);
}

// Finds the label's for attribute, goes back to the tag that opens it and takes everything through
// the closing tag, byte for byte. The id must be in the text in double quotes: without a match the
// backward search would start at the end and return the last block.
std::string block(const std::string& text, const char* id)
{
    const std::size_t mark = text.find(std::string("for=\"") + id + "\"");
    const std::size_t start = text.rfind("<label", mark);
    return text.substr(start, text.find("</label>", start) + 8 - start);
}

std::vector<std::string> names(const std::string& text)
{
    std::vector<std::string> out;
    for (const page_engine& engine : read_page_engines(text).engines)
        out.push_back(engine.name + "|" + engine.keyword + "|" + engine.url);
    return out;
}

TEST(EnginePage, MovesBlocksAsTheyAreAndKeepsEveryOtherByte)
{
    // The second number is the place the engine has afterwards: 2 to 0 turns A, B, C into C, A, B.
    // Going back from there is 0 to 2.
    const edited_page moved = move_engine(three_engines, 2, 0);
    ASSERT_EQ(moved.problem, "");
    EXPECT_EQ(names(moved.text), (std::vector<std::string>{"C||https://c.example/?q=", "A & co|a|https://a.example/?q=",
                                                           "B|b|https://b.example/{searchTerms}/x"}));
    // Blocks trade places while everything between them stays put, so the br remains behind the
    // second place and does not travel with B.
    EXPECT_EQ(without_blocks(moved.text), without_blocks(three_engines));
    for (const char* id : {"e-a", "e-b", "e-c"})
        EXPECT_EQ(block(moved.text, id), block(three_engines, id)) << id;
    // Moved back, the page is what it was.
    EXPECT_EQ(move_engine(moved.text, 0, 2).text, three_engines);
}

TEST(EnginePage, EditsOnlyTheEditedBlockAndKeepsItsOwnMarkup)
{
    const page_engines before = read_page_engines(three_engines);
    // Starts from what was read and changes two fields. The name stays equal, which is why the
    // span around it has to survive the edit.
    page_engine b = before.engines[1];
    b.keyword = "bee";
    b.url = "https://b.example/?q={searchTerms}&x=1";
    const edited_page edited = edit_engine(three_engines, 1, b);
    ASSERT_EQ(edited.problem, "");
    EXPECT_EQ(names(edited.text)[1], "B|bee|https://b.example/?q={searchTerms}&x=1");
    EXPECT_EQ(without_blocks(edited.text), without_blocks(three_engines));
    EXPECT_EQ(block(edited.text, "e-a"), block(three_engines, "e-a"));
    EXPECT_EQ(block(edited.text, "e-c"), block(three_engines, "e-c"));
    EXPECT_NE(block(edited.text, "e-b").find("<span class=\"mine\">B</span>"), std::string::npos);
    EXPECT_NE(block(edited.text, "e-b").find("&amp;x=1"), std::string::npos);

    // A new name replaces the old text only, and markup in it is text.
    page_engine a = before.engines[0];
    a.name = "<i>A</i> & \"new\"";
    // An empty keyword removes the attribute altogether instead of leaving it with an empty value,
    // as the search for data-keyword below confirms.
    a.keyword = "";
    const edited_page renamed = edit_engine(three_engines, 0, a);
    ASSERT_EQ(renamed.problem, "");
    EXPECT_EQ(names(renamed.text)[0], "<i>A</i> & \"new\"||https://a.example/?q=");
    // The line break and six spaces before the name and the break and four spaces after it belong
    // to the page and are kept; only the words between them change.
    EXPECT_NE(renamed.text.find("\n      &lt;i&gt;A&lt;/i&gt; &amp; \"new\"\n    </label>"), std::string::npos)
        << renamed.text;
    EXPECT_EQ(renamed.text.find("data-keyword=\"a\""), std::string::npos);
    EXPECT_EQ(without_blocks(renamed.text), without_blocks(three_engines));
}

TEST(EnginePage, RemovesABlockWithTheSpaceBeforeIt)
{
    const std::string original = three_engines;
    const edited_page removed = remove_engine(original, 0);
    ASSERT_EQ(removed.problem, "");
    EXPECT_EQ(names(removed.text).size(), 2u);
    // The block and its line are gone; not a byte else.
    std::string expected = original;
    const std::string a = block(original, "e-a");
    // The five extra bytes are the line break and the four spaces in front of the block. Taking
    // them along leaves no blank line, and the comment above the block stays.
    expected.erase(original.find(a) - 5, a.size() + 5);
    EXPECT_EQ(removed.text, expected);
    const edited_page last = remove_engine(original, 2);
    ASSERT_EQ(last.problem, "");
    // Removing the last block leaves the br behind B and the box's closing tag on its own line.
    EXPECT_NE(last.text.find("</label><br/>\n  </div>"), std::string::npos) << last.text;
}

// Each entry starts with the engine's index in the current page, or -1 for a new one, and the
// order of the list becomes the order on the page. An index that is not listed is removed: 2, -1,
// 0 gives C, the new one, A, and drops B.
TEST(EnginePage, SetsTheWholeListAtOnceAndRefusesWhatCannotBeAnEngine)
{
    // Reversed, one removed, one added, one edited.
    const edited_page set = set_engines(
        three_engines, {{2, "C", "cc", "https://c.example/?q=", "", ""},
                        {-1, "New <b>", "n", "https://n.example/?q={searchTerms}", "data:image/png;base64,AA", ""},
                        {0, "A & co", "a", "https://a.example/?q=", "", ""}});
    ASSERT_EQ(set.problem, "");
    EXPECT_EQ(names(set.text),
              (std::vector<std::string>{"C|cc|https://c.example/?q=", "New <b>|n|https://n.example/?q={searchTerms}",
                                        "A & co|a|https://a.example/?q="}));
    EXPECT_EQ(read_page_engines(set.text).engines[1].icon, "data:image/png;base64,AA");
    // A is listed with the values it already has, so its block is moved without being rewritten.
    EXPECT_EQ(block(set.text, "e-a"), block(three_engines, "e-a"));
    EXPECT_EQ(set.text.find("<span class=\"mine\">"), std::string::npos);
    EXPECT_NE(set.text.find("<style>/* mine */</style>"), std::string::npos);
    // Into a page whose box is empty.
    const std::string empty = "<html><body><div class=\"engines\">\n</div></body></html>";
    // The box holds only a line break, so there is no existing block to follow for position or
    // indentation.
    const edited_page first = set_engines(empty, {{-1, "One", "", "https://one.example/?q=", "", ""}});
    ASSERT_EQ(first.problem, "");
    EXPECT_EQ(names(first.text), (std::vector<std::string>{"One||https://one.example/?q="}));

    const std::vector<std::vector<edited_engine>> bad = {
        {{-1, " ", "", "https://x.example/", "", ""}}, // no name
        {{-1, "X", "two words", "https://x.example/", "", ""}},
        {{-1, "X", "A", "https://x.example/", "", ""}, {0, "A & co", "a", "https://a.example/?q=", "", ""}}, // keyword twice
        {{-1, "X", "", "x.example/?q=", "", ""}}, // not absolute
        {{-1, "X", "", "https:///?q=", "", ""}}, // no site
        {{0, "A", "", "https://a.example/", "", ""}, {0, "A", "", "https://a.example/", "", ""}}, // one engine twice
        {{7, "A", "", "https://a.example/", "", ""}},
    };
    for (const auto& engines : bad) {
        const edited_page refused = set_engines(three_engines, engines);
        EXPECT_FALSE(refused.problem.empty()) << engines[0].name << engines[0].keyword << engines[0].url;
        EXPECT_TRUE(refused.text.empty());
    }
    // The list is empty here, so nothing in it can be at fault: the refusal comes from the page
    // having no box for engines.
    EXPECT_FALSE(set_engines("<html><body><p>no engines</p></body></html>", {}).problem.empty());
}

TEST(EnginePage, KeepsSetsAndTakesOffAnEnginesBrowser)
{
    // B opens in a browser of its own; moving and removing others keeps it.
    const std::string page = replace_once(three_engines, "value=\"b\" data-keyword=\"b\"",
                                          "value=\"b\" data-keyword=\"b\" data-browser=\"work.desktop\"");
    // Shows that the replacement above really found its text. Otherwise the page would have no
    // browser attribute and the comparisons below would prove nothing.
    ASSERT_EQ(read_page_engines(page).engines[1].browser, "work.desktop");
    for (const edited_page& kept : {move_engine(page, 0, 2), remove_engine(page, 2)}) {
        ASSERT_EQ(kept.problem, "");
        EXPECT_EQ(block(kept.text, "e-b"), block(page, "e-b"));
    }

    struct change {
        const char* browser_of_b;
        const char* browser_of_c;
        const char* expected_b; // the attribute in B's radio, or "" for none
        const char* expected_c;
    };
    // The page starts with work.desktop on B and nothing on C. The rows leave B's value alone
    // while C gains one, take it off, replace it, and use a value whose & and quote must be
    // escaped inside the attribute.
    const change cases[] = {
        {"work.desktop", "firefox-esr.desktop", "work.desktop", "firefox-esr.desktop"},
        {"", "", "", ""},
        {"chromium.desktop", "", "chromium.desktop", ""},
        {"a&b\".desktop", "", "a&amp;b&quot;.desktop", ""},
    };
    for (const change& c : cases) {
        // The new engine gets the same browser as C, so each row covers both adding the attribute
        // to an existing block and writing it in a fresh one.
        const edited_page set =
            set_engines(page, {{0, "A & co", "a", "https://a.example/?q=", "", ""},
                               {1, "B", "b", "https://b.example/{searchTerms}/x", "", c.browser_of_b},
                               {2, "C", "", "https://c.example/?q=", "", c.browser_of_c},
                               {-1, "New", "n", "https://n.example/?q=", "", c.browser_of_c}});
        ASSERT_EQ(set.problem, "") << c.browser_of_b;
        const page_engines read = read_page_engines(set.text);
        ASSERT_EQ(read.engines.size(), 4u);
        // Read back, the value must be the plain one again, while the check further down looks for
        // the escaped form in the page's text.
        EXPECT_EQ(read.engines[1].browser, c.browser_of_b);
        EXPECT_EQ(read.engines[2].browser, c.browser_of_c);
        EXPECT_EQ(read.engines[3].browser, c.browser_of_c);
        const std::string attribute_b = block(set.text, "e-b");
        // An empty browser must take away the whole attribute, not leave an empty one, so the
        // search is for the name alone.
        EXPECT_EQ(attribute_b.find("data-browser") != std::string::npos, *c.expected_b != '\0') << attribute_b;
        if (*c.expected_b) {
            EXPECT_NE(attribute_b.find(std::string("data-browser=\"") + c.expected_b + "\""), std::string::npos)
                << attribute_b;
        }
        // A's block was not touched.
        EXPECT_EQ(block(set.text, "e-a"), block(page, "e-a"));
    }
    // Unchanged, B keeps its bytes.
    const edited_page same = set_engines(page, {{0, "A & co", "a", "https://a.example/?q=", "", ""},
                                                {1, "B", "b", "https://b.example/{searchTerms}/x", "", "work.desktop"},
                                                {2, "C", "", "https://c.example/?q=", "", ""}});
    ASSERT_EQ(same.problem, "");
    // Compares the whole page, not just B's block: a list equal to what is there must change
    // nothing, spaces between blocks included.
    EXPECT_EQ(same.text, page);
}

TEST(EnginePage, TellsWhichFieldIsWrong)
{
    // Stands in for the scheme check and accepts https alone, so the ftp row is refused by this
    // function. It captures nothing, which lets the + below turn it into a plain function pointer.
    auto web_only = [](const std::string& scheme) { return scheme == "https"; };
    // Each faulty row has one bad field, so the expected answer does not depend on the order of
    // the checks. Other is refused because other is already taken, case ignored. An address may
    // leave out the slot, as the first row does.
    struct {
        const char* name;
        const char* keyword;
        const char* url;
        engine_field field;
    } cases[] = {
        {"N", "k", "https://x.example/?q=", engine_field::none},
        {"N", "", "https://x.example/s/{searchTerms}/", engine_field::none},
        {"", "k", "https://x.example/?q=", engine_field::name},
        {"N", "k k", "https://x.example/?q=", engine_field::keyword},
        {"N", "Other", "https://x.example/?q=", engine_field::keyword},
        {"N", "k", "ftp://x.example/?q=", engine_field::url},
        {"N", "k", "/relative?q=", engine_field::url},
        {"N", "k", "", engine_field::url},
    };
    for (const auto& c : cases) {
        const engine_fault fault = engine_problem(c.name, c.keyword, c.url, {"other"}, +web_only);
        EXPECT_EQ(fault.field, c.field) << c.name << "|" << c.keyword << "|" << c.url;
        // The message is empty exactly when no field is at fault.
        EXPECT_EQ(fault.text.empty(), c.field == engine_field::none);
    }
}

TEST(EnginePage, WritesAtomicallyAndKeepsTheOldPageWhenItCannot)
{
    zembra_test::temp_dir dir;
    // The folder cfg does not exist yet, so the first write also has to create it.
    const fs::path page = dir.path() / "cfg/Zembra.xml";
    std::string error;
    ASSERT_TRUE(write_page(page.string(), "one", error)) << error;
    EXPECT_EQ(read(page), "one");
    ASSERT_TRUE(write_page(page.string(), "two", error)) << error;
    EXPECT_EQ(read(page), "two");
    // A folder that cannot take the new file: the old page stays whole.
    fs::permissions(page.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Root may write whatever the permission bits say, so the failure can only be provoked as an
    // ordinary user. The page file itself is still writable: a write straight into it would
    // succeed and lose the old text, while one that needs a new file in the folder fails first.
    if (geteuid() != 0) {
        EXPECT_FALSE(write_page(page.string(), "three", error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(read(page), "two");
    }
    // Gives the folder its write permission back, without which an ordinary user could not delete
    // the page in it during clean-up.
    fs::permissions(page.parent_path(), fs::perms::owner_all);
}

TEST(Icons, AreMadeSmallPngsOfAnyImageAndNothingOfGarbage)
{
    // A 1x1 PNG.
    const std::string png =
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8"
        "DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    const std::string icon = icon_from_data_address(png);
    // 22 is the length of the prefix being compared, so this checks the type of the result and not
    // its picture data.
    ASSERT_EQ(icon.compare(0, 22, "data:image/png;base64,"), 0) << icon;
    EXPECT_NE(icon, png); // scaled to icon_pixels
    // This data address is percent-encoded, not base64, and holds a vector image. Both kinds of
    // input must come out as a base64 PNG.
    const std::string svg =
        "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='16' height='16'%3E"
        "%3Crect width='16' height='16' fill='red'/%3E%3C/svg%3E";
    EXPECT_EQ(icon_from_data_address(svg).compare(0, 22, "data:image/png;base64,"), 0);
    // Bytes that are no image give an empty string, and so does an address that is not a data
    // address, so a caller need only test for empty.
    EXPECT_EQ(icon_data_uri("not an image at all"), "");
    EXPECT_EQ(icon_from_data_address("https://x.example/favicon.ico"), "");
}

} // namespace
