// The application profile against real GLib key files in a private config
// folder.

#include <platform/ui/gtk/app_profile.h>
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace fs = std::filesystem;

namespace {

// Set by main before anything asks GLib for the config folder: GLib reads
// the environment once per process.
fs::path g_config_dir;
// Set by both command-line options of main. The location test then builds the expected path from
// HOME instead of from g_config_dir.
bool g_default_home = false; // ~/.config: XDG_CONFIG_HOME unset, or relative

using zembra_test::read_file;
using zembra_test::write_file;

// Each test gets its own registry key, so its own folder and file.
class Profile : public ::testing::Test {
protected:
    // Runs before each test of the fixture. The test's own name goes into the key, so a file or
    // backup left by one test cannot be read by another.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->name());
        // GoogleTest puts '/' into the names of parameterised tests. The key becomes a folder
        // name, where a '/' would act as a separator.
        for (char& c : name)
            if (c == '/')
                c = '_';
        // Copying char by char into wchar_t is enough because test names are plain ASCII.
        // MissingFileReadsDefault gets the key "Varnholt Test MissingFileReadsDefault".
        key = L"Varnholt Test " + std::wstring(name.begin(), name.end());
        profile.set_registry_key(key, L"Zembra");
        path = profile.file_path();
        // The whole folder goes, not just the file, since tests also leave backups and links in
        // it, and one puts a regular file in the folder's place. remove_all copes with each of
        // these and with nothing being there. It matters when the tests are repeated within one
        // process.
        fs::remove_all(path.parent_path());
    }

    std::wstring key;
    ui::app_profile profile;
    // Where the profile will keep its file. After SetUp neither the file nor its folder exists, so
    // a test that wants old content writes it first.
    fs::path path;
};

// Three ways to have no usable location: no call at all, an empty key and an empty title. They
// need profiles of their own because the fixture's already has both parts.
TEST(ProfileWithoutKey, ReadsDefaultAndRefusesToWrite)
{
    ui::app_profile never_set;
    ui::app_profile empty_key;
    empty_key.set_registry_key(L"", L"Zembra");
    ui::app_profile empty_name;
    empty_name.set_registry_key(L"Varnholt Software", L"");
    for (ui::app_profile* p : {&never_set, &empty_key, &empty_name}) {
        EXPECT_EQ(p->file_path(), "");
        EXPECT_EQ(p->get_string(L"Settings", L"WndPos", L"dflt"), L"dflt");
        EXPECT_FALSE(p->write_string(L"Settings", L"WndPos", L"1,2,3,4"));
    }
    // Nothing was created anywhere under the config folder.
    EXPECT_FALSE(fs::exists(g_config_dir / "Zembra.conf"));
    // Joining the parts without checking them would give Zembra.conf for an empty key and .conf
    // when both are empty, directly in the config folder.
    EXPECT_FALSE(fs::exists(g_config_dir / ".conf"));
}

TEST(ProfileLocation, FileIsNamedByKeyAndTitleUnderTheConfigFolder)
{
    ui::app_profile p;
    p.set_registry_key(L"Varnholt Software", L"Zembra");
    // With the default home the path is built from HOME itself, so this check does not depend on
    // g_config_dir having been set correctly.
    const fs::path expected = g_default_home
        ? fs::path(std::getenv("HOME")) / ".config" / "Varnholt Software" / "Zembra.conf"
        : g_config_dir / "Varnholt Software" / "Zembra.conf";
    EXPECT_EQ(fs::path(p.file_path()), expected);

    ASSERT_TRUE(p.write_string(L"Settings", L"WndPos", L"100,80,672,286"));
    ASSERT_TRUE(fs::is_regular_file(expected));
    // Position 0 means that nothing precedes the group header: no blank line, comment or byte
    // order mark.
    EXPECT_EQ(read_file(expected).find("[Settings]\nWndPos=100,80,672,286\n"), 0u)
        << read_file(expected);
    // The folder it made is private to the user.
    struct stat st{};
    ASSERT_EQ(stat(expected.parent_path().c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(p.get_string(L"Settings", L"WndPos", L""), L"100,80,672,286");
}

TEST_F(Profile, MissingFileReadsDefault)
{
    ASSERT_FALSE(fs::exists(path));
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"fallback"), L"fallback");
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L""), L"");
    EXPECT_FALSE(fs::exists(path)) << "reading must not create the file";
}

TEST_F(Profile, MissingSectionOrEntryReadsDefault)
{
    write_file(path, "[Settings]\nOther=1\n[Elsewhere]\nWndPos=9,9,9,9\n");
    // Settings exists and WndPos exists, but not together. The entry in Elsewhere must not be used
    // for it.
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"d");
    EXPECT_EQ(profile.get_string(L"Nowhere", L"WndPos", L"d"), L"d");
    EXPECT_EQ(profile.get_string(L"Elsewhere", L"WndPos", L"d"), L"9,9,9,9");
}

TEST_F(Profile, CorruptFileReadsEmptyAndIsKeptAsideOnWrite)
{
    // The last case gives its length, 14, because it contains two NULs. Built from the bare
    // literal, the string would end after the first 8 bytes.
    const std::string cases[] = {
        "WndPos=1,2,3,4\n",                     // an entry before any section
        "[Settings]\nno equals sign here\n",    // a line that is neither entry nor section
        std::string("\x89PNG\r\n\x1a\n\x00\x00junk", 14), // not text at all
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        // Without this the backup made for the previous case would still be there, and the checks
        // below could meet the wrong file.
        fs::remove_all(path.parent_path());
        write_file(path, bytes);
        EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"d");

        // The write has to succeed even though the old content cannot be parsed: that content
        // moves to the .bad file and a new file takes its place.
        ASSERT_TRUE(profile.write_string(L"Settings", L"WndPos", L"5,6,7,8"));
        EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"5,6,7,8");
        // What the user had is still there, byte for byte.
        const fs::path backup = path.string() + ".bad";
        ASSERT_TRUE(fs::exists(backup));
        EXPECT_EQ(read_file(backup), bytes);
    }
}

TEST_F(Profile, ValueThatIsNotUtf8ReadsDefaultAndOthersSurvive)
{
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8. The blank after \xfe also ends the
    // escape, since the letters of "bad" are hex digits and would be taken into it.
    write_file(path, "[Settings]\nWndPos=\xff\xfe bad\nOther=\xfe raw\n");
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"d");
    ASSERT_TRUE(profile.write_string(L"Settings", L"WndPos", L"1,2,3,4"));
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"1,2,3,4");
    // The neighbour's bytes are kept as they were, unreadable or not.
    EXPECT_NE(read_file(path).find("Other=\xfe raw\n"), std::string::npos);
}

TEST_F(Profile, UnreadableFileReadsEmptyAndIsNotReplaced)
{
    // A folder where the file should be cannot be read as a file, even by
    // root, and a rename cannot replace it.
    fs::create_directories(path);
    // The file inside keeps the folder from being empty, so a plain remove or rename onto it
    // fails, and its content shows afterwards that nothing was touched.
    write_file(path / "inside", "keep me");
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"d");
    EXPECT_FALSE(profile.write_string(L"Settings", L"WndPos", L"1,2,3,4"));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(read_file(path / "inside"), "keep me");
    // Only a file that was read but did not parse is set aside. One that cannot be read stays
    // under its own name, and the write fails.
    EXPECT_FALSE(fs::exists(path.string() + ".bad"));
}

TEST_F(Profile, FolderThatIsAFileFailsTheWrite)
{
    // A regular file takes the folder's name, so the folder can be neither opened nor created.
    write_file(path.parent_path(), "not a folder");
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"d");
    EXPECT_FALSE(profile.write_string(L"Settings", L"WndPos", L"1,2,3,4"));
    EXPECT_EQ(read_file(path.parent_path()), "not a folder");
}

TEST_F(Profile, WriteKeepsOtherGroupsKeysAndComments)
{
    const std::string before =
        "# Written by hand; keep this line\n"
        "[Other]\n"
        "key=value with spaces\n"
        "\n"
        "# about the settings\n"
        "[Settings]\n"
        "# the window\n"
        "WndPos=1,1,1,1\n"
        "Keep=yes\n"
        "Name=plain\n"
        "Name[de]=Deutsch\n"
        "[Last]\n"
        "x=1\n";
    write_file(path, before);
    ASSERT_TRUE(profile.write_string(L"Settings", L"WndPos", L"10,20,300,400"));
    // A group that does not exist yet is added, and this second write must also keep what the
    // first one changed.
    ASSERT_TRUE(profile.write_string(L"Added", L"New", L"n"));

    const std::string after = read_file(path);
    // Lines are looked for one by one, so the test does not fix their order or the blank lines
    // between them.
    for (const char* line : {"# Written by hand; keep this line\n", "[Other]\n",
                             "key=value with spaces\n", "# about the settings\n",
                             "# the window\n", "WndPos=10,20,300,400\n", "Keep=yes\n",
                             "Name=plain\n", "Name[de]=Deutsch\n", "[Last]\n", "x=1\n",
                             "[Added]\n", "New=n\n"})
        EXPECT_NE(after.find(line), std::string::npos) << "lost: " << line << "in:\n" << after;
    // The new value must replace the old line, not stand beside it as a second WndPos.
    EXPECT_EQ(after.find("WndPos=1,1,1,1"), std::string::npos);
    EXPECT_EQ(profile.get_string(L"Other", L"key", L""), L"value with spaces");
    EXPECT_EQ(profile.get_string(L"Last", L"x", L""), L"1");
}

TEST_F(Profile, WriteReplacesTheFileInsteadOfRewritingIt)
{
    ASSERT_TRUE(profile.write_string(L"Settings", L"WndPos", L"1,2,3,4"));
    // A second name for the old file: an in-place rewrite would change what
    // it shows, a replace by rename leaves it alone.
    const fs::path old_copy = path.parent_path() / "old-link";
    fs::create_hard_link(path, old_copy);
    const std::string old_bytes = read_file(path);

    ASSERT_TRUE(profile.write_string(L"Settings", L"WndPos", L"5,6,7,8"));
    EXPECT_EQ(read_file(old_copy), old_bytes);
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L""), L"5,6,7,8");

    // No temporary file is left behind.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(path.parent_path())) {
        (void)e;
        ++entries;
    }
    // The two are the profile's file and old-link.
    EXPECT_EQ(entries, 2);
}

TEST_F(Profile, TextRoundTrips)
{
    // Several values clash with the file format: blanks at the ends and line breaks are lost
    // unless escaped, and a backslash followed by n must not come back as a line break.
    const std::wstring values[] = {
        L"100,80,672,286",
        L"-1280,-20,0,400",
        L"",
        L"Z\u00e9mbra \u6f22\u5b57 \U0001F600",
        L"  leading and trailing  ",
        L"line1\nline2\r\n",
        L"tab\there",
        L"back\\slash \\n not a newline",
        L"a;b;c",
        L"=equals= [brackets] #hash",
    };
    // The entries are named E0 to E9. All are written before the first is read, so each write must
    // also preserve the values stored earlier.
    int n = 0;
    for (const std::wstring& v : values) {
        const std::wstring entry = L"E" + std::to_wstring(n++);
        ASSERT_TRUE(profile.write_string(L"Settings", entry, v));
    }
    n = 0;
    for (const std::wstring& v : values) {
        const std::wstring entry = L"E" + std::to_wstring(n++);
        // The default differs from every value in the list, so a lost entry cannot pass for the
        // empty string.
        EXPECT_EQ(profile.get_string(L"Settings", entry, L"<default>"), v) << n;
    }
    // Stored as UTF-8 so that other tools read it.
    EXPECT_NE(read_file(path).find("Z\xc3\xa9mbra \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x98\x80"),
              std::string::npos);
}

TEST_F(Profile, NonAsciiSectionAndEntryNames)
{
    // Both names also have a blank inside, which is allowed; the next test shows that blanks
    // around a name are not.
    ASSERT_TRUE(profile.write_string(L"Einstellungen \u00e4", L"Fensterposition \u00f6", L"v"));
    EXPECT_EQ(profile.get_string(L"Einstellungen \u00e4", L"Fensterposition \u00f6", L""), L"v");
}

TEST_F(Profile, NamesAKeyFileCannotHoldAreRefused)
{
    struct row { std::wstring section, entry; };
    // An empty name, a bracket in a section, and '=' or a line break in an entry would break the
    // line syntax. Blanks around a name would not survive reading.
    const row rows[] = {
        {L"", L"WndPos"}, {L"Settings", L""}, {L"Set[tings", L"WndPos"}, {L"Settings", L"a=b"},
        {L"Settings", L"line\nbreak"}, {L"Settings", L" padded "},
    };
    for (const row& r : rows) {
        EXPECT_FALSE(profile.write_string(r.section, r.entry, L"x"));
        EXPECT_EQ(profile.get_string(r.section, r.entry, L"d"), L"d");
    }
    // Six refused writes must not leave even an empty file.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(Profile, InvalidCharactersBecomeReplacementCharacter)
{
    std::wstring v = L"a";
    v += static_cast<wchar_t>(0xD800);
    v += L"b";
    ASSERT_TRUE(profile.write_string(L"Settings", L"WndPos", v));
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L""), L"a\uFFFDb");
}

TEST_F(Profile, EachReadSeesTheFileAsItIsNow)
{
    ASSERT_TRUE(profile.write_string(L"Settings", L"WndPos", L"1,2,3,4"));
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L""), L"1,2,3,4");
    // Changes the file without the profile knowing. A cached copy would still answer 1,2,3,4.
    write_file(path, "[Settings]\nWndPos=9,8,7,6\n");
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L""), L"9,8,7,6");
    fs::remove(path);
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"gone"), L"gone");
}

TEST_F(Profile, TemporaryFilesLeftByAnInterruptedWriteAreRemovedAtTheNextWrite)
{
    // SetUp removed the folder, and the leftovers must be in place before the profile's first
    // write.
    fs::create_directories(path.parent_path());
    const std::string name = path.filename().string();
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct row {
        std::string file;
        bool old;
        bool removed;
    };
    // What gets removed is the file's own name, a dot and exactly six letters or digits, and only
    // when old. The rows that stay each miss one condition: too recent, three characters, seven
    // characters, a hyphen, or another file's name.
    const row rows[] = {
        {name + ".Ab3dE9", true, true}, // what a killed write leaves
        {name + ".zzzzzz", true, true},
        {name + ".Q1w2E3", false, false}, // another instance may be writing it now
        {name + ".bad", true, false}, // the copy of a file that did not parse
        {name + ".Ab3dE9x", true, false},
        {name + ".Ab-dE9", true, false},
        {"Other.conf.Ab3dE9", true, false},
    };
    for (const row& r : rows) {
        // The leftovers hold a readable value, 1,1,1,1, so the last check would notice if one of
        // them were taken for the profile.
        write_file(path.parent_path() / r.file, "[Settings]\nWndPos=1,1,1,1\n");
        if (r.old)
            fs::last_write_time(path.parent_path() / r.file, old_time);
    }
    ASSERT_TRUE(profile.write_string(L"Settings", L"WndPos", L"2,2,2,2"));
    for (const row& r : rows)
        EXPECT_EQ(fs::exists(path.parent_path() / r.file), !r.removed) << r.file;
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L""), L"2,2,2,2");
}


// The file is parsed once and kept; every way another writer changes it is
// seen at the next read: a new file renamed into place (as this program and
// most editors write), a rewrite in place of the same size, a removal.
TEST_F(Profile, ReadsAgainWhateverChangedTheFileSinceTheLastRead)
{
    fs::create_directories(path.parent_path());
    write_file(path, "[Settings]\nWndPos=1,2,3,4\nHotKey=Ctrl+a\n");
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"1,2,3,4");
    EXPECT_EQ(profile.get_string(L"Settings", L"HotKey", L"d"), L"Ctrl+a");

    const fs::path next = path.string() + ".next";
    write_file(next, "[Settings]\nWndPos=5,6,7,8\n");
    fs::rename(next, path);
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"5,6,7,8");
    EXPECT_EQ(profile.get_string(L"Settings", L"HotKey", L"d"), L"d");

    // Same size, same inode, written within the same second.
    {
        std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::string("[Settings]\nWndPos=").size());
        out << '9';
    }
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"9,6,7,8");

    // This program's own write is read back, with what was there kept.
    ASSERT_TRUE(profile.write_string(L"Other", L"x", L"y"));
    EXPECT_EQ(profile.get_string(L"Other", L"x", L"d"), L"y");
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"9,6,7,8");

    fs::remove(path);
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"d");
}

// A file of many megabytes is no profile this program wrote: it reads as
// empty (a start does not spend its time on it) and is never written over.
TEST_F(Profile, AFileFarLargerThanAProfileReadsAsEmptyAndIsKeptAsItIs)
{
    fs::create_directories(path.parent_path());
    std::string big = "[Settings]\nWndPos=1,2,3,4\n[Padding]\n";
    for (int i = 0; big.size() <= static_cast<std::size_t>(ui::app_profile::most_bytes); ++i)
        big += "k" + std::to_string(i) + "=" + std::string(100, 'v') + "\n";
    write_file(path, big);
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"d");
    EXPECT_FALSE(profile.write_string(L"Settings", L"WndPos", L"5,6,7,8"));
    EXPECT_EQ(read_file(path), big);
    EXPECT_FALSE(fs::exists(path.string() + ".bad"));

    // One just below the bound is a profile like any other.
    big.resize(static_cast<std::size_t>(ui::app_profile::most_bytes) - 1);
    big.resize(big.rfind('\n') + 1);
    write_file(path, big);
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"1,2,3,4");
    EXPECT_TRUE(profile.write_string(L"Settings", L"WndPos", L"5,6,7,8"));
    EXPECT_EQ(profile.get_string(L"Settings", L"WndPos", L"d"), L"5,6,7,8");
}

} // namespace

// Prepares the environment for one of three layouts and then runs the same tests: a private
// XDG_CONFIG_HOME, none at all, or a relative one. The variables must be set before GLib is first
// asked for the folder.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    bool relative = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--default-home")
            g_default_home = true;
        // A relative setting must lead to the same place as none, so this option also turns on the
        // default-home expectations.
        if (std::string(argv[i]) == "--relative-config-home")
            g_default_home = relative = true;
    }

    const zembra_test::temp_dir temp("zembra-profile-test-");
    const fs::path& root = temp.path();
    if (relative) {
        // Ignored as the base-directory rules say: the profile goes where it
        // would without it, not under the working folder.
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", "relative-config", 1);
        fs::create_directories(root / "cwd");
        // The working folder starts out empty, so a relative-config folder found in it later can
        // only come from this run.
        fs::current_path(root / "cwd");
        g_config_dir = root / ".config";
        // The result is held back because the search for a stray folder makes sense only after the
        // tests have written their files.
        const int result = RUN_ALL_TESTS();
        if (fs::exists(root / "cwd" / "relative-config")) {
            fprintf(stderr, "the relative config folder was used\n");
            return 1;
        }
        return result;
    }
    if (g_default_home) {
        setenv("HOME", root.c_str(), 1);
        // A value inherited from the caller's environment would otherwise take precedence over
        // HOME.
        unsetenv("XDG_CONFIG_HOME");
        g_config_dir = root / ".config";
    } else {
        g_config_dir = root / "config";
        setenv("XDG_CONFIG_HOME", g_config_dir.c_str(), 1);
    }
    // The test is only meaningful if GLib agrees on the folder.
    if (fs::path(g_get_user_config_dir()) != g_config_dir) {
        fprintf(stderr, "GLib uses %s, expected %s\n", g_get_user_config_dir(), g_config_dir.c_str());
        // Differs from the 1 that failed tests return, so a wrong setup can be told from a wrong
        // profile.
        return 2;
    }
    return RUN_ALL_TESTS();
}
