// ShellExecuteW, the HKEY_CLASSES_ROOT view, the program lookup and
// MessageBeep against the real desktop parts: each case builds a home of
// its own (desktop entries, mimeapps.list, shared-mime-info) and runs the
// call in a fresh desktop_probe process there. A recording "browser" script
// writes down the arguments it was started with, so the tests see exactly
// what would have been opened.
#include "tests/common/files.h"
#include "tests/common/param_names.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An upper limit and not a delay: the loops that use it look again every 20 ms and stop as soon as
// they see what they wait for, so a generous value costs time just in a failing run.
constexpr auto poll_bound = std::chrono::seconds(30);

using zembra_test::read_file_if_there;
using zembra_test::write_file;

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty: an empty one matches everywhere
// and the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// How the recording browser is registered in a home.
struct desktop_setup {
    // The desktop entry exists, and mimeapps.list names it the default for
    // http, https and text/html.
    bool browser_installed = true;
    // Exec line of the entry; {browser} is the script's absolute path.
    std::string exec = "{browser} %u";
    // Where the script lives, below the home's root.
    std::string browser_path = "bin/browser";
};

// One directory tree per object, holding everything a probe run can look up: configuration, data,
// MIME types and the recorder script. The recorder leaves its findings in rec, and nothing clears
// that directory between runs, so a second launch in the same home could be mistaken for the
// first. A test that wants to see that nothing was started must therefore ask before any launch
// that succeeds.
class desktop_home {
public:
    // more_groups follow the entry's own group ("[Desktop Action ...]"),
    // with {browser} as in its Exec line.
    explicit desktop_home(const desktop_setup& setup = {}, const std::string& more_groups = {})
        : m_browser_path(setup.browser_path)
    {
        // These directories match the HOME and XDG variables that environment() sets; a directory
        // renamed here must be renamed there too.
        fs::create_directories(root() / "home");
        fs::create_directories(root() / "config");
        fs::create_directories(root() / "data" / "applications");
        fs::create_directories(root() / "sysconfig");
        fs::create_directories(root() / "cache");
        fs::create_directories(root() / "run");
        // The XDG base directory specification wants the runtime directory open to its owner
        // alone, so the mode is set outright and does not depend on the umask.
        fs::permissions(root() / "run", fs::perms::owner_all);
        fs::create_directories(root() / "rec");
        // System MIME data only: no system desktop entry may answer for us.
        fs::create_directories(root() / "sys");
        fs::create_directory_symlink("/usr/share/mime", root() / "sys" / "mime");

        // The script is written even when no browser is to be installed, so that a test can name
        // it in a desktop entry of its own. It needs the execute bits because it is started
        // directly and not through a shell command.
        write_file(browser(), recorder_script(), fs::perms(0755));
        if (setup.browser_installed) {
            // The extra groups come right after the last key of [Desktop Entry]. Text that begins
            // with a key, such as "Actions=new-window;", therefore still belongs to that group,
            // until its first "[...]" header opens another.
            write_file(root() / "data" / "applications" / "zembra-test-browser.desktop",
                       "[Desktop Entry]\nType=Application\nName=Recording browser\nExec=" +
                           replace_all(setup.exec, "{browser}", browser().string()) +
                           "\nMimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n" +
                           replace_all(more_groups, "{browser}", browser().string()));
        }
        if (setup.browser_installed) {
            // Naming the entry as the default makes the choice explicit, where the MimeType line
            // alone would just make it a candidate.
            write_file(root() / "config" / "mimeapps.list",
                       "[Default Applications]\n"
                       "x-scheme-handler/http=zembra-test-browser.desktop\n"
                       "x-scheme-handler/https=zembra-test-browser.desktop\n"
                       "text/html=zembra-test-browser.desktop\n");
        }
    }

    desktop_home(const desktop_home&) = delete;
    desktop_home& operator=(const desktop_home&) = delete;

    const fs::path& root() const { return m_dir.path(); }
    fs::path browser() const { return root() / m_browser_path; }

    // Builds the whole environment from nothing instead of adding to the test's own. Variables of
    // the session the tests run in, such as DISPLAY or a session bus address, thus do not reach
    // the probe unless a test passes them in extra.
    std::vector<std::string> environment(const std::map<std::string, std::string>& extra = {}) const
    {
        std::map<std::string, std::string> env{
            {"HOME", (root() / "home").string()},
            {"XDG_CONFIG_HOME", (root() / "config").string()},
            {"XDG_DATA_HOME", (root() / "data").string()},
            {"XDG_DATA_DIRS", (root() / "sys").string()},
            {"XDG_CONFIG_DIRS", (root() / "sysconfig").string()},
            {"XDG_CACHE_HOME", (root() / "cache").string()},
            {"XDG_RUNTIME_DIR", (root() / "run").string()},
            {"PATH", (root() / "bin").string() + ":/usr/bin:/bin"},
            {"GIO_USE_VFS", "local"},
            {"GSETTINGS_BACKEND", "memory"},
            {"LANG", "C.UTF-8"},
        };
        // Assignment replaces an existing entry, so a value in extra wins over the default of the
        // same name.
        for (const auto& [k, v] : extra)
            env[k] = v;
        std::vector<std::string> out;
        for (const auto& [k, v] : env)
            out.push_back(k + "=" + v);
        return out;
    }

    // Runs the probe with args in this home and returns what it printed.
    std::string probe(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {}) const
    {
        return run({ZEMBRA_DESKTOP_PROBE}, args, extra);
    }

    // The same on a session bus of its own, started for the probe and
    // ended with it.
    std::string probe_on_own_bus(const std::vector<std::string>& args) const
    {
        // The bus runner takes the place of the program, and the probe becomes its argument behind
        // "--". Its path is absolute because run() does not search PATH.
        return run({"/usr/bin/dbus-run-session", "--", ZEMBRA_DESKTOP_PROBE}, args, {});
    }

    // Runs argv_s followed by args in this home; what it printed.
    std::string run(std::vector<std::string> argv_s, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extra) const
    {
        // The strings are gathered first and their pointers taken afterwards. Adding to argv_s
        // later could move the strings and leave dangling pointers in argv, so neither argv_s nor
        // env_s may change until the spawn has returned.
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv_s)
            argv.push_back(a.data());
        // The spawn call finds the end of both arrays by a null pointer, as exec does.
        argv.push_back(nullptr);
        auto env_s = environment(extra);
        std::vector<char*> envp;
        for (auto& e : env_s)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        gchar* out = nullptr;
        gchar* err = nullptr;
        gint status = 0;
        GError* error = nullptr;
        const std::string cwd = root().string();
        // G_SPAWN_DEFAULT does not search PATH, so the first element has to be a usable path. The
        // call blocks until the process has ended and both output pipes are closed; a started
        // program that kept the probe's output open would hold up this call as well.
        const bool spawned = g_spawn_sync(cwd.c_str(), argv.data(), envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr,
                                          &out, &err, &status, &error);
        // The out pointers stay null when the spawn fails, and a std::string must not be built
        // from null.
        std::string result = out ? out : "";
        const std::string diagnostics = err ? err : "";
        g_free(out);
        g_free(err);
        // This function returns a value, so gtest's fatal assertions cannot be used here. The
        // failure is recorded and an empty text returned, in which line_starting() finds nothing.
        if (!spawned) {
            ADD_FAILURE() << "probe did not start: " << error->message;
            g_error_free(error);
            return {};
        }
        // The status is in the form waitpid gives, not a plain exit code, hence the macros. The
        // probe has to exit with 0 even when the call under test fails: such a failure is a "fail"
        // line in its output, while another exit status means the probe itself broke.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe failed; stderr: " << diagnostics;
        return result;
    }

    // The arguments the recording browser was started with; waits for them.
    std::optional<std::vector<std::string>> recorded_args(std::chrono::milliseconds bound = poll_bound) const
    {
        // Polling is needed because the probe may have exited before the recorder has finished.
        // The script gives the file its final name by a rename, so once the file can be read it is
        // complete. An empty optional means that nothing was recorded within the bound.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto data = read_file_if_there(root() / "rec" / "args")) {
                std::vector<std::string> args;
                std::size_t start = 0;
                // Each argument ends with a NUL, so spaces and newlines inside it survive. For
                // "ab\0c\0" the first NUL is at 2 and gives "ab", the search goes on from 3, the
                // next NUL is at 4 and gives "c". A start without arguments reads as one empty
                // argument, since the shell's printf still runs its format once.
                for (std::size_t nul = data->find('\0'); nul != std::string::npos; nul = data->find('\0', start)) {
                    args.push_back(data->substr(start, nul - start));
                    start = nul + 1;
                }
                return args;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // "key value" lines the recording browser wrote about itself.
    std::map<std::string, std::string> recorded_meta() const
    {
        // Does not wait. The script writes meta before it renames args, so call this after
        // recorded_args() has returned a value.
        std::map<std::string, std::string> meta;
        std::istringstream in(zembra_test::read_file(root() / "rec" / "meta"));
        std::string line;
        while (std::getline(in, line)) {
            // Splits at the first space, so a value may contain spaces itself; a line without one
            // is skipped.
            const auto space = line.find(' ');
            if (space != std::string::npos)
                meta[line.substr(0, space)] = line.substr(space + 1);
        }
        return meta;
    }

private:
    // The order of the script's steps matters: meta and fds are written first and args is renamed
    // into place last, so whoever sees args can read the other two. $$ stays the shell's own
    // process id inside the command substitutions, so /proc/$$ describes the started program and
    // not the helper that reads it. Field 6 of stat is the session id. The path stands in single
    // quotes and must not contain one.
    std::string recorder_script() const
    {
        const std::string rec = (root() / "rec").string();
        // The streams are read into variables before anything is redirected.
        return "#!/bin/sh\n"
               "rec='" + rec + "'\n"
               "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
               "fd0=$(readlink /proc/$$/fd/0)\n"
               "fd1=$(readlink /proc/$$/fd/1)\n"
               "fd2=$(readlink /proc/$$/fd/2)\n"
               "printf 'pid %s\\nsid %s\\nfd0 %s\\nfd1 %s\\nfd2 %s\\n' \"$$\" \"$sid\" \"$fd0\" \"$fd1\" \"$fd2\" > \"$rec/meta\"\n"
               "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$rec/fds\"\n"
               "printf '%s\\0' \"$@\" > \"$rec/args.tmp\"\n"
               "mv \"$rec/args.tmp\" \"$rec/args\"\n";
    }

    std::string m_browser_path;
    // Both members are initialised before the constructor's body runs, which is why the body can
    // already call root() and browser().
    zembra_test::temp_dir m_dir{"zembra-desktop-"};
};

// The line ends are dropped, and a final newline does not produce an extra empty line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Returns the first line that begins with the prefix, or an empty string if there is none.
// Searching backwards from position 0 can match just at the start of the line. The whole line
// comes back, so comparing it with "ok" also rejects a line that merely begins that way.
std::string line_starting(const std::string& text, const std::string& prefix)
{
    for (const auto& l : lines(text))
        if (l.rfind(prefix, 0) == 0)
            return l;
    return {};
}

// ---- Opening a URL or file with the desktop's default handler -------------

struct open_case {
    const char* name;
    std::string file; // {root} is the home's root
    // Without a value the probe gets no verb argument at all, which is a different case from an
    // empty verb.
    std::optional<std::string> verb;
    std::string expected_arg; // "" when the open must fail
    std::string expected_failure; // "fail <result> <last error>"
};

// The table below is instantiated under the prefix "Table/", so the plain tests further down can
// use the same suite name without a clash.
class OpenWithDefaultHandler : public testing::TestWithParam<open_case> {};

// An empty expected_arg selects the failure branch, which compares the reported codes and ends
// there. Otherwise the recorder must have been started. page.html is created for every row, though
// just the file rows refer to it.
TEST_P(OpenWithDefaultHandler, ReachesTheRegisteredBrowserOrReportsWhy)
{
    const auto& c = GetParam();
    desktop_home home;
    write_file(home.root() / "page.html", "<html></html>\n");
    const std::string file = replace_all(c.file, "{root}", home.root().string());
    std::vector<std::string> args{"open", file};
    if (c.verb)
        args.push_back(*c.verb);
    const std::string out = home.probe(args);
    if (c.expected_arg.empty()) {
        EXPECT_EQ(line_starting(out, "fail"), c.expected_failure) << out;
        return;
    }
    ASSERT_EQ(line_starting(out, "ok"), "ok") << out;
    const auto recorded = home.recorded_args();
    ASSERT_TRUE(recorded) << "the browser was never started";
    EXPECT_EQ(*recorded, std::vector<std::string>{replace_all(c.expected_arg, "{root}", home.root().string())});
}

// In the failure rows the first number is the call's result and the second the last error. 2 and 2
// stand for a file that is not there, whether given by path, by URI or as an empty name; 31 and
// 1155 for no association, which also covers a verb other than open. A verb's case makes no
// difference.
INSTANTIATE_TEST_SUITE_P(Table, OpenWithDefaultHandler,
    testing::Values(
        open_case{"search URL", "https://www.example.com/search?q=a%20b%25c&x=1", std::nullopt,
                  "https://www.example.com/search?q=a%20b%25c&x=1", ""},
        open_case{"http URL with bare spaces after ?", "http://example.com/?q=a b#c d", std::nullopt,
                  "http://example.com/?q=a b#c d", ""},
        open_case{"verb open", "https://example.com/", std::string("open"), "https://example.com/", ""},
        open_case{"verb open in capitals", "https://example.com/", std::string("OPEN"), "https://example.com/", ""},
        // The desktop hands a local file to a %u handler as its path.
        open_case{"existing HTML file by path", "{root}/page.html", std::nullopt, "{root}/page.html", ""},
        open_case{"file URI", "file://{root}/page.html", std::nullopt, "{root}/page.html", ""},
        open_case{"missing file", "{root}/missing.html", std::nullopt, "", "fail 2 2"},
        open_case{"missing file by URI", "file://{root}/missing.html", std::nullopt, "", "fail 2 2"},
        open_case{"scheme nobody handles", "zembra-nothing:abc", std::nullopt, "", "fail 31 1155"},
        open_case{"other verb", "https://example.com/", std::string("print"), "", "fail 31 1155"},
        open_case{"empty file", "", std::nullopt, "", "fail 2 2"}),
    zembra_test::row_name{});

// A launch that GIO never reports on (nor its cancellation) ends at the
// wait's own deadline as a time-out; GIO's answer, when it comes after all,
// lands in memory that is still the wait's (the sanitized build checks).
TEST(OpenWithDefaultHandler, ALaunchThatNeverReportsTimesOutAndItsLateAnswerIsHarmless)
{
    desktop_home home;
    // Had the wait waited for the answer, the probe would never return.
    const std::string out = home.probe({"hold", "https://example.com/"});
    EXPECT_EQ(line_starting(out, "fail"), "fail 31 1460") << out;
    // Makes sure that the late answer did come in. Without this check the test would also pass if
    // there had been no late answer to withstand.
    EXPECT_EQ(line_starting(out, "answered"), "answered 1") << out;
    // That nothing happens can only be seen by waiting, and the wait is spent in full in each
    // passing run; hence 300 ms here and not the 30 seconds of poll_bound.
    EXPECT_FALSE(home.recorded_args(std::chrono::milliseconds(300))) << "a held launch reached the browser";
}

TEST(OpenWithoutDefaultHandler, FailsWithNoAssociation)
{
    // The recorder script exists in this home as well; what is missing is a desktop entry and a
    // default that lead to it.
    desktop_home home(desktop_setup{.browser_installed = false});
    EXPECT_EQ(line_starting(home.probe({"open", "https://example.com/"}), "fail"), "fail 31 1155");
}

// A default handler started over D-Bus that the bus cannot find: GIO's
// failure has no Win32 code of that meaning, so the user reads the bus's
// own words and not the text of whatever code came closest.
TEST(OpenWithDefaultHandler, AHandlerTheBusCannotFindIsReportedInTheBussWords)
{
    // Turning the browser off keeps the constructor from writing its own entry and mimeapps.list,
    // so the files below are the sole source of associations.
    desktop_home home(desktop_setup{.browser_installed = false});
    // The file name matters: for a D-Bus activatable entry it is the bus name with ".desktop"
    // added, so the bus is asked for org.zembra.Missing. The Exec line names the working recorder
    // on purpose, so that a start which bypasses the bus leaves a trace for the last check.
    write_file(home.root() / "data" / "applications" / "org.zembra.Missing.desktop",
               "[Desktop Entry]\nType=Application\nName=Missing browser\nExec=" + home.browser().string() +
                   " %u\nDBusActivatable=true\nMimeType=x-scheme-handler/https;\n");
    write_file(home.root() / "config" / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/https=org.zembra.Missing.desktop\n");
    const std::string out = home.probe_on_own_bus({"open", "https://example.com/"});
    EXPECT_EQ(line_starting(out, "fail"), "fail 31 31") << out;
    const std::string text = line_starting(out, "text ");
    // The message has to name the service that was not found, but without the "GDBus.Error" prefix
    // that GIO puts before remote errors. "device attached" is part of the system's text for code
    // 31, which would tell the user nothing about the cause.
    EXPECT_NE(text.find("org.zembra.Missing"), std::string::npos) << out;
    EXPECT_EQ(text.find("GDBus.Error"), std::string::npos) << out;
    EXPECT_EQ(text.find("device attached"), std::string::npos) << out;
    EXPECT_FALSE(home.recorded_args(std::chrono::milliseconds(300))) << "the entry was started without the bus";
}

// ---- Starting a program with parameters ------------------------------------

TEST(StartWithParameters, SplitsByWindowsRulesAndRunsDetached)
{
    desktop_home home;
    const std::string params = "\"a b\" c\\\"d  https://x/?q=1%202 e\\\\\\\\\"f g\"";
    const std::string out = home.probe({"run", home.browser().string(), params});
    ASSERT_EQ(line_starting(out, "ok"), "ok") << out;
    EXPECT_EQ(line_starting(out, "children"), "children none") << "a launch must leave no child to reap";

    const auto recorded = home.recorded_args();
    ASSERT_TRUE(recorded) << "the program was never started";
    EXPECT_EQ(*recorded, (std::vector<std::string>{"a b", "c\"d", "https://x/?q=1%202", "e\\\\f g"}));

    // Can be read now without waiting, because recorded_args() has already seen the file that is
    // written last.
    const auto meta = home.recorded_meta();
    EXPECT_EQ(meta.at("fd0"), "/dev/null");
    EXPECT_EQ(meta.at("fd1"), "/dev/null");
    EXPECT_EQ(meta.at("fd2"), "/dev/null");
    // "session " is 8 characters long, so what remains is the probe's own session id.
    const std::string probe_session = line_starting(out, "session ").substr(8);
    ASSERT_FALSE(probe_session.empty());
    EXPECT_NE(meta.at("sid"), probe_session) << "the program must run in a session of its own";
}

// The name is found because environment() puts the home's bin directory first in PATH and the
// recorder is at bin/browser by default.
TEST(StartWithParameters, FindsAProgramWithoutSlashOnPath)
{
    desktop_home home;
    const std::string out = home.probe({"run", "browser", "https://example.com/?q=x"});
    ASSERT_EQ(line_starting(out, "ok"), "ok") << out;
    const auto recorded = home.recorded_args();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, std::vector<std::string>{"https://example.com/?q=x"});
}

// What a careless part of the program opened (no close-on-exec) must not
// reach the started program, whether the kernel's close_range does the
// closing or the walk of the open descriptors that stands in for it.
class StartWithParametersInheritance : public testing::TestWithParam<const char*> {};

// The probe is handed the path of a file to hold open while it starts the program. The recorder
// lists the targets of its own descriptors, so an inherited one would show up by that path. The
// extra word "no-close-range" selects the second way of closing.
TEST_P(StartWithParametersInheritance, NoDescriptorOfOursReachesTheProgram)
{
    desktop_home home;
    const fs::path secret = home.root() / "inherited-descriptor";
    std::vector<std::string> args{"run", home.browser().string(), "https://example.com/", secret.string()};
    if (std::string(GetParam()) == "without_close_range")
        args.push_back("no-close-range");
    ASSERT_EQ(line_starting(home.probe(args), "ok"), "ok");
    ASSERT_TRUE(home.recorded_args()) << "the program was never started";
    const std::string fds = zembra_test::read_file(home.root() / "rec" / "fds");
    // Guards the two checks after it: they look for something absent and would pass on an empty
    // listing. The standard streams point to /dev/null, so a listing that worked contains it.
    EXPECT_NE(fds.find("/dev/null"), std::string::npos) << "the listing is empty or unreadable: " << fds;
    EXPECT_EQ(fds.find(secret.string()), std::string::npos) << "inherited:\n" << fds;
    EXPECT_EQ(fds.find("pipe:"), std::string::npos) << "the probe's stdin pipe was inherited:\n" << fds;
}

// The parameter itself becomes the test's name, so a new value may contain just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, StartWithParametersInheritance,
                         testing::Values("with_close_range", "without_close_range"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

struct start_failure {
    const char* name;
    std::string program; // {root} is the home's root
    std::string expected; // "fail <result> <last error>"
};

class StartFailure : public testing::TestWithParam<start_failure> {};

// The first two files and the directory stand for things that exist but cannot be run. garbage
// writes rec/args if a shell interprets it, and no row names the recorder, so that file's
// existence proves a fallback.
TEST_P(StartFailure, IsReportedWithItsReason)
{
    const auto& c = GetParam();
    desktop_home home;
    write_file(home.root() / "plain.txt", "not a program\n", fs::perms(0644));
    // Executable, but neither a binary nor a script with #!: the kernel
    // refuses it, and nothing may fall back to running it through a shell.
    write_file(home.root() / "garbage", "echo launched > '" + (home.root() / "rec" / "args").string() + "'\n",
               fs::perms(0755));
    fs::create_directories(home.root() / "adir");
    const std::string program = replace_all(c.program, "{root}", home.root().string());
    EXPECT_EQ(line_starting(home.probe({"run", program, "https://example.com/"}), "fail"), c.expected);
    EXPECT_FALSE(fs::exists(home.root() / "rec" / "args")) << "the exec failure fell back to a shell";
}

// A missing program gives 2 whether it is named by path, looked up on PATH or empty. A file
// without execute permission and a directory both give 5, and a file the kernel cannot execute has
// a pair of codes of its own.
INSTANTIATE_TEST_SUITE_P(Table, StartFailure,
    testing::Values(
        start_failure{"missing absolute program", "{root}/no/such/program", "fail 2 2"},
        start_failure{"missing program on PATH", "zembra-no-such-program", "fail 2 2"},
        start_failure{"empty program", "", "fail 2 2"},
        start_failure{"not executable", "{root}/plain.txt", "fail 5 5"},
        start_failure{"directory", "{root}/adir", "fail 5 5"},
        start_failure{"not a program format", "{root}/garbage", "fail 11 193"}),
    zembra_test::row_name{});

// ---- Opening with the program registered for a file type -----------------

struct entry_case {
    const char* name;
    std::string exec;        // the entry's Exec line; {browser} the recorder
    std::string more_groups; // a new-window action, if any
    // The complete argument list, options included. An empty list marks a row that must be
    // refused.
    std::vector<std::string> expected_args; // {url} the URL; empty when it must fail
    std::string expected_failure;           // "fail <last error>"
};

class OpenWithTypeProgram : public testing::TestWithParam<entry_case> {};

// The URL contains an escaped space followed by "--flag". If it were decoded and split on the way,
// the program would get an extra option, and the comparison of the whole list would show it.
TEST_P(OpenWithTypeProgram, RunsTheEntryWithTheUrlAsOneArgument)
{
    const auto& c = GetParam();
    const std::string url = "https://example.com/?q=x%3F%20--flag";
    desktop_home home(desktop_setup{.browser_installed = true, .exec = c.exec, .browser_path = "bin/browser"},
                      c.more_groups);
    const std::string out = home.probe({"newwin", ".html", url});
    if (c.expected_args.empty()) {
        EXPECT_EQ(line_starting(out, "fail"), c.expected_failure) << out;
        // Checks that the refusal came before any start, and not just that an error was reported
        // after one.
        EXPECT_FALSE(home.recorded_args(std::chrono::milliseconds(300))) << "a refused launch started the program";
        return;
    }
    ASSERT_EQ(line_starting(out, "ok"), "ok") << out;
    const auto recorded = home.recorded_args();
    ASSERT_TRUE(recorded) << "the program was never started";
    std::vector<std::string> expected;
    for (const auto& a : c.expected_args)
        expected.push_back(replace_all(a, "{url}", url));
    EXPECT_EQ(*recorded, expected);
}

// Begins with a key and not with a group header, because it continues the entry's own [Desktop
// Entry] group; the Actions key there is what announces the group that follows.
const std::string new_window_action =
    "Actions=new-window;\n\n[Desktop Action new-window]\nName=New Window\nExec={browser} --new-window %u\n";

// The new-window action is preferred when its Exec line can take a URL. Without a URL code in the
// action the entry's main Exec line is used, so the recorder gets the URL alone. An action whose
// program is missing is an error and does not fall back. In the wrapper row env consumes A=1, so
// the recorder sees just --flag and the URL. An Exec line with %f or without any code cannot take
// a URL and counts as no association.
INSTANTIATE_TEST_SUITE_P(Table, OpenWithTypeProgram,
    testing::Values(
        entry_case{"one URL code", "{browser} %u", "", {"{url}"}, ""},
        entry_case{"wrapper and options", "env A=1 {browser} --flag %U", "", {"--flag", "{url}"}, ""},
        entry_case{"launcher forwarding codes", "{browser} run org.example.B @@u %u @@", "",
                   {"run", "org.example.B", "@@u", "{url}", "@@"}, ""},
        entry_case{"new-window action", "{browser} %u", new_window_action, {"--new-window", "{url}"}, ""},
        entry_case{"action without a URL code", "{browser} %u",
                   "Actions=new-window;\n\n[Desktop Action new-window]\nName=N\nExec={browser} --new-window\n",
                   {"{url}"}, ""},
        entry_case{"file code", "{browser} %f", "", {}, "fail 1155"},
        entry_case{"no field code", "{browser} --new-window", "", {}, "fail 1155"},
        entry_case{"action program missing", "{browser} %u",
                   "Actions=new-window;\n\n[Desktop Action new-window]\nName=N\nExec=/no/such/browser %u\n",
                   {}, "fail 2"}),
    zembra_test::row_name{});

TEST(OpenWithTypeProgram, NoProgramForTheTypeIsNoAssociation)
{
    desktop_home home(desktop_setup{.browser_installed = false});
    EXPECT_EQ(line_starting(home.probe({"newwin", ".html", "https://example.com/"}), "fail"), "fail 1155");
}

TEST(OpenWithTypeProgram, AUrlTooLongForOneArgumentIsRefused)
{
    // 131,072 bytes with the terminator is the most the kernel passes as one
    // argument: that much arrives whole, one byte more is refused.
    desktop_home home;
    // The probe gets the prefix and a count of characters to add, since the full URL would hit the
    // same kernel limit on its way to the probe.
    const std::string prefix = "https://example.com/?q=";
    // Gives the number of characters missing to a URL of the wanted length. The prefix has 23, so
    // 131072 asks for 131049 more and 131071 for 131048.
    const auto fill = [&](std::size_t total) { return std::to_string(total - prefix.size()); };
    // 131,072 characters and the terminator make 131,073 bytes, one too many. This case has to
    // come before the accepted one, whose recording would otherwise be found by the check that
    // nothing was started.
    EXPECT_EQ(line_starting(home.probe({"newwin", ".html", prefix, fill(131072)}), "fail"), "fail 206");
    EXPECT_FALSE(home.recorded_args(std::chrono::milliseconds(300)));
    ASSERT_EQ(line_starting(home.probe({"newwin", ".html", prefix, fill(131071)}), "ok"), "ok");
    const auto recorded = home.recorded_args();
    ASSERT_TRUE(recorded);
    ASSERT_EQ(recorded->size(), 1u);
    // The length proves that the URL arrived whole; a truncated one would also be a single
    // argument.
    EXPECT_EQ((*recorded)[0].size(), 131071u);
}

// ---- The HKEY_CLASSES_ROOT view ---------------------------------------------

struct key_case {
    const char* name;
    std::string subkey;
    std::string expected; // "missing" or "value <text>" or "novalue"; {browser} the script path
};

class ClassesRootView : public testing::TestWithParam<key_case> {};

// Runs the key query and condenses it to the expected form, checking the
// query shapes on the way.
std::string describe_key(const desktop_home& home, const std::string& subkey)
{
    // The probe prints the outcome of several registry calls on the key, one line each, and the
    // code below checks them against one another. The checks are non-fatal, so a wrong shape is
    // reported and a description still returned.
    const std::string out = home.probe({"key", subkey});
    const std::string open = line_starting(out, "open ");
    if (open == "open 2")
        return "missing";
    EXPECT_EQ(open, "open 0") << out;
    EXPECT_EQ(line_starting(out, "named "), "named 2") << "only default values exist";
    const std::string exists = line_starting(out, "exists ");
    // The key is there but has no default value, as with the steps on the way to a command such as
    // text/html\shell. Type and size must then be reported as 0.
    if (exists == "exists 2") {
        EXPECT_EQ(line_starting(out, "info "), "info 2 0 0") << out;
        return "novalue";
    }
    EXPECT_EQ(exists, "exists 0") << out;
    // info <rc> <type> <size>; data <rc> <size> terminated clean <text>
    std::istringstream info(line_starting(out, "info "));
    std::string word;
    // Starts at -1 so that a missing line fails the check: extraction from an empty stream leaves
    // the variable alone, and a start value of 0 would pass for success.
    long rc = -1;
    unsigned long type = 0, size = 0;
    info >> word >> rc >> type >> size;
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(type, 1u) << "REG_SZ";
    const std::string data = line_starting(out, "data ");
    std::istringstream d(data);
    long data_rc = -1;
    unsigned long data_size = 0;
    std::string terminated, clean;
    d >> word >> data_rc >> data_size >> terminated >> clean;
    EXPECT_EQ(data_rc, 0) << out;
    EXPECT_EQ(data_size, size) << "bytes written must be the size reported";
    EXPECT_EQ(terminated, "terminated");
    EXPECT_EQ(clean, "clean");
    EXPECT_EQ(line_starting(out, "small "), "small 234 " + std::to_string(size))
        << "a buffer one byte short must give ERROR_MORE_DATA and the size needed";
    // The text is cut out by its known prefix and not read with >>, which would stop at the first
    // space of a command such as "/path/browser" %u. If the prefix does not fit, "?" makes the
    // caller's comparison fail.
    const std::string prefix = "data 0 " + std::to_string(size) + " terminated clean ";
    const std::string text = data.rfind(prefix, 0) == 0 ? data.substr(prefix.size()) : "?";
    // The text in UTF-16 units plus the terminator is the byte size.
    glong units = 0;
    // Just the count of units is wanted, so the converted text is freed at once. The count leaves
    // out the terminator.
    gunichar2* utf16 = g_utf8_to_utf16(text.c_str(), -1, nullptr, &units, nullptr);
    g_free(utf16);
    // For "text/html" that is 9 units and the terminator, 10 units of 2 bytes, so 20 bytes.
    EXPECT_EQ(size, static_cast<unsigned long>(units + 1) * 2);
    return "value " + text;
}

TEST_P(ClassesRootView, ShowsTheDesktopAssociations)
{
    const auto& c = GetParam();
    desktop_home home;
    EXPECT_EQ(describe_key(home, c.subkey), replace_all(c.expected, "{browser}", home.browser().string()));
}

// Extensions are answered from the MIME data and commands from the desktop entries, so .png has a
// type although image/png has no application and thus no shell key. Key names ignore case. Keys on
// the way to a command exist without a value, and an extension has no keys below it.
INSTANTIATE_TEST_SUITE_P(Table, ClassesRootView,
    testing::Values(
        key_case{"html extension", ".html", "value text/html"},
        key_case{"extension in capitals", ".HTML", "value text/html"},
        key_case{"htm extension", ".htm", "value text/html"},
        key_case{"png extension", ".png", "value image/png"},
        key_case{"unknown extension", ".zembra-unknown-ext", "missing"},
        key_case{"dot alone", ".", "missing"},
        key_case{"below an extension", ".html\\shell", "missing"},
        key_case{"type key", "text/html", "novalue"},
        key_case{"shell key", "text/html\\shell", "novalue"},
        key_case{"open command", "text/html\\shell\\open\\command", "value \"{browser}\" %u"},
        key_case{"open command in other case", "TEXT/HTML\\Shell\\Open\\COMMAND", "value \"{browser}\" %u"},
        key_case{"scheme handler command", "x-scheme-handler/https\\shell\\open\\command", "value \"{browser}\" %u"},
        key_case{"other verb", "text/html\\shell\\print\\command", "missing"},
        key_case{"type without an application", "image/png\\shell", "missing"},
        key_case{"unknown type", "application/x-zembra-nothing", "missing"}),
    zembra_test::row_name{});

struct exec_case {
    const char* name;
    desktop_setup setup;
    std::string expected_command; // {browser}
    std::string expected_program; // what find_associated_program(".html") gives
};

class DefaultApplicationCommand : public testing::TestWithParam<exec_case> {};

// Checks the same association twice, once as the raw command in the registry view and once through
// the program lookup, so the two cannot drift apart unnoticed.
TEST_P(DefaultApplicationCommand, QuotesTheAbsoluteProgramAndKeepsTheRest)
{
    const auto& c = GetParam();
    desktop_home home(c.setup);
    const std::string browser = home.browser().string();
    EXPECT_EQ(describe_key(home, "text/html\\shell\\open\\command"),
              replace_all(c.expected_command, "{browser}", browser));
    // The program lookup through the registry calls, on this same desktop.
    EXPECT_EQ(line_starting(home.probe({"assoc", ".html"}), "program "),
              "program [" + replace_all(c.expected_program, "{browser}", browser) + "]");
    // The type of an extension comes from the MIME data and not from an application, so this holds
    // for the row without a browser too.
    EXPECT_EQ(describe_key(home, ".html"), "value text/html") << "the extension is known either way";
}

// The program always appears as an absolute path in exactly one pair of quotes, whether the Exec
// line gave a bare name, a path or a path already quoted because of a space. The rest follows
// unchanged, field code included, and with no rest there is no trailing space. In the last row the
// lookup prints an empty pair of brackets.
INSTANTIATE_TEST_SUITE_P(Table, DefaultApplicationCommand,
    testing::Values(
        exec_case{"absolute program", {}, "value \"{browser}\" %u", "{browser}"},
        exec_case{"program found on PATH", {.exec = "browser --new-window %U"}, "value \"{browser}\" --new-window %U",
                  "{browser}"},
        exec_case{"quoted program with a space",
                  {.exec = "\"{browser}\" %u", .browser_path = "My Apps/browser"}, "value \"{browser}\" %u",
                  "{browser}"},
        exec_case{"program alone", {.exec = "{browser}"}, "value \"{browser}\"", "{browser}"},
        exec_case{"no application for the type", {.browser_installed = false}, "missing", ""}),
    zembra_test::row_name{});

// ---- MessageBeep ------------------------------------------------------------

// An Xvfb of our own, on a display number it picks itself.
class xvfb {
public:
    // Xvfb writes the number of the display it chose and a newline to the descriptor given with
    // -displayfd. Waiting for that line also means waiting until the server is ready. If anything
    // fails, the display name stays empty, which the caller has to check.
    xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                   static_cast<char*>(nullptr));
            // Reached only when the exec failed. _exit leaves at once, without running the exit
            // handlers or flushing the buffers that the child copied from the test process.
            _exit(127);
        }
        // The parent has to give up its own writing end. Otherwise the read below would not see
        // the end of the pipe when Xvfb is missing or dies early, and would wait forever.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~xvfb()
    {
        // The test for a positive id matters: it is -1 when the pipe or the fork failed, and kill
        // with -1 signals every process the user may signal. Waiting afterwards leaves no zombie
        // behind.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

TEST(MessageBeep, RingsTheBellOfTheOpenDisplay)
{
    xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    // A second client of the same server, there just to observe the bell that the probe's
    // connection rings.
    Display* watcher = XOpenDisplay(server.display().c_str());
    ASSERT_NE(watcher, nullptr);
    int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    ASSERT_TRUE(XkbQueryExtension(watcher, &opcode, &event_base, &error_base, &major, &minor));
    // The events are requested, and the request is pushed through to the server by XSync, before
    // the probe runs. A bell rung earlier than that would not be reported to this client.
    XkbSelectEvents(watcher, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(watcher, False);

    desktop_home home;
    EXPECT_EQ(line_starting(home.probe({"beep", "display"}, {{"DISPLAY", server.display()}}), "beep"), "beep TRUE");

    bool rang = false;
    const auto deadline = std::chrono::steady_clock::now() + poll_bound;
    while (!rang && std::chrono::steady_clock::now() < deadline) {
        // XNextEvent blocks when the queue is empty, so it is called only while XPending reports
        // events; that keeps the deadline of the outer loop in force.
        while (XPending(watcher) > 0) {
            XEvent event;
            XNextEvent(watcher, &event);
            // All Xkb events arrive under the one event type the extension was given, and the kind
            // is in xkb_type, so both have to match.
            if (event.type == event_base && reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbBellNotify)
                rang = true;
        }
        if (!rang)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(watcher);
    EXPECT_TRUE(rang) << "no bell reached the X server";
}

// Works inside a desktop session too, because environment() passes no DISPLAY on unless the test
// asks for it.
TEST(MessageBeep, ReportsFailureWithoutADisplay)
{
    desktop_home home;
    EXPECT_EQ(line_starting(home.probe({"beep"}), "beep"), "beep FALSE");
}

} // namespace
