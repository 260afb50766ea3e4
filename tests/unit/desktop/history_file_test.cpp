// The history in its file: what a form sent is written only once the dialog
// has searched with it, and a change keeps what another dialog wrote since.
#include "desktop/history/history_file.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using desktop::history::form_history;
using desktop::history::history_file;
using list = std::vector<std::string>;

// Each test gets a temporary directory of its own. The file's parent, profile, is not made here,
// so the first write has to create it.
class HistoryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GLib replaces the X's to get an unused name and returns an allocated string, freed once
        // copied.
        gchar* made = g_dir_make_tmp("zembra-history-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        m_dir = made;
        g_free(made);
        m_path = m_dir + "/profile/Zembra.history";
    }
    void TearDown() override
    {
        // g_rmdir removes only an empty directory, so the file goes first and the outer directory
        // last. A test that wrote nothing makes the first two calls fail harmlessly.
        g_remove(m_path.c_str());
        g_rmdir((m_dir + "/profile").c_str());
        g_rmdir(m_dir.c_str());
    }
    // What the file holds for the field, as a fresh reader finds it.
    list on_disk(const std::string& field) const { return history_file(m_path).entries(field); }

    std::string m_dir;
    std::string m_path;
};

TEST_F(HistoryFile, WhatAFormSentIsWrittenOnlyOnceTheDialogSearched)
{
    struct row {
        const char* what;
        std::function<void(history_file&)> steps;
        list expected;
    };
    const row rows[] = {
        {"recorded, never settled",
         [](history_file& f) {
             f.record({"q", "cats"});
         },
         {}},
        {"recorded, refused",
         [](history_file& f) {
             f.record({"q", "cats"});
             f.settle(false);
         },
         {}},
        {"recorded, searched",
         [](history_file& f) {
             f.record({"q", "cats"});
             f.settle(true);
         },
         {"cats"}},
        {"only the last submission counts",
         [](history_file& f) {
             // One submission is held at a time: cats replaces dogs, and settle(true) writes cats
             // alone.
             f.record({"q", "dogs"});
             f.record({"q", "cats"});
             f.settle(true);
         },
         {"cats"}},
        {"after a search, later ones go in at once",
         [](history_file& f) {
             // Settling with nothing held still marks the dialog as having searched, so the record
             // after it needs no settle of its own.
             f.settle(true);
             f.record({"q", "cats"});
         },
         {"cats"}},
        {"a refused one is gone for a later search",
         [](history_file& f) {
             f.record({"q", "dogs"});
             // A refusal drops the held dogs, which leaves the next settle(true) nothing to write.
             f.settle(false);
             f.settle(true);
         },
         {}},
        {"pairs, a lone name at the end ignored",
         [](history_file& f) {
             f.record({"q", "cats", "q"});
             f.settle(true);
         },
         {"cats"}},
    };
    for (const row& r : rows) {
        // The rows share one path, so an entry left by the row before would show up in this one.
        g_remove(m_path.c_str());
        history_file file(m_path);
        r.steps(file);
        EXPECT_EQ(on_disk("q"), r.expected) << r.what;
    }
}

TEST_F(HistoryFile, AChangeKeepsWhatAnotherDialogWroteSince)
{
    // Both objects exist before either writes. When mine settles it must take dogs from the file,
    // and the newer cats goes in front.
    history_file mine(m_path);
    history_file other(m_path);
    other.record({"q", "dogs"});
    other.settle(true);
    mine.record({"q", "cats"});
    mine.settle(true);
    EXPECT_EQ(on_disk("q"), (list{"cats", "dogs"}));
    EXPECT_EQ(mine.entries("q"), (list{"cats", "dogs"}));

    other.forget("q", "cats");
    EXPECT_EQ(on_disk("q"), (list{"dogs"}));
}

TEST_F(HistoryFile, ADamagedFileReadsAsEmptyAndIsReplacedWhole)
{
    ASSERT_EQ(g_mkdir_with_parents((m_dir + "/profile").c_str(), 0700), 0);
    // The length -1 means up to the terminating null. The second line has the shape of an entry,
    // yet the unknown first line makes the whole file count as empty.
    ASSERT_TRUE(g_file_set_contents(m_path.c_str(), "not ours\nq\tcats\n", -1, nullptr));
    history_file file(m_path);
    EXPECT_EQ(file.entries("q"), list{});
    file.record({"q", "dogs"});
    file.settle(true);
    gchar* text = nullptr;
    ASSERT_TRUE(g_file_get_contents(m_path.c_str(), &text, nullptr, nullptr));
    // Parsing the text and writing it again gives the same text, so nothing of the damaged content
    // is left.
    EXPECT_EQ(std::string(text), form_history::from_text(std::string(text)).to_text());
    EXPECT_EQ(on_disk("q"), list{"dogs"});
    g_free(text);
}

} // namespace
