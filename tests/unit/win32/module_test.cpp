// GetModuleFileNameW on Linux: the executable's real path from
// /proc/self/exe, with the Windows rules for a buffer that is too small.
#include <windows.h>

#include "support/path.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Read by probe_module_path, which passes this process's environment on to its child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Written here rather than taken from the layer, so that the layer's own
// decoding is what the tests check.
std::string to_utf8(const std::wstring& text)
{
    // On Linux a wchar_t holds a whole code point, so no surrogate pairs need joining. For example
    // U+00E9 becomes C3 A9 and U+6771 becomes E6 9D B1.
    std::string utf8;
    for (wchar_t w : text) {
        const auto c = static_cast<char32_t>(w);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Run as a probe (see below): write the module path as UTF-8 and leave
// before any test runs.
const bool g_probe = [] {
    // This runs while the program's static objects are initialised, before main, so a probe
    // process never reaches the test runner.
    const char* out = std::getenv("ZEMBRA_MODULE_PROBE");
    if (out == nullptr)
        return false;
    // The stream is a temporary, destroyed at the end of this statement, and that flushes and
    // closes the file. A named stream would lose its data, because _Exit below runs no
    // destructors.
    std::ofstream(out, std::ios::binary) << to_utf8(zeph::module_file_name());
    // Status 0 is what probe_module_path takes as success.
    std::_Exit(0);
}();

std::string own_path_utf8()
{
    // The link's target as the kernel reports it, in bytes, which gives a reference that does not
    // pass through the layer under test.
    return fs::read_symlink("/proc/self/exe").string();
}

TEST(GetModuleFileName, GivesTheRunningExecutable)
{
    // Filled with a visible character, so that the zero found at buffer[n] must have been written
    // by the call.
    std::wstring buffer(0x8000, L'#');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buffer[n], L'\0');
    EXPECT_EQ(to_utf8(buffer.substr(0, n)), own_path_utf8());
    EXPECT_EQ(zeph::module_file_name(), buffer.substr(0, n));
}

TEST(GetModuleFileName, TooSmallBufferTruncatesAndSaysSo)
{
    std::wstring path(0x8000, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), 0x8000));
    // The row with size 5 below is a truncation only if the path is longer than that.
    ASSERT_GT(path.size(), 5u);
    const DWORD len = static_cast<DWORD>(path.size());
    // A buffer of exactly len has no room for the terminator, so it gets len - 1 characters and
    // the zero. Its result is len, the same number as for a complete copy, and only the last error
    // tells the two apart.
    const struct {
        DWORD size;
        DWORD result;
        DWORD error; // 0: last error untouched
        std::wstring content;
    } cases[] = {
        {len + 1, len, 0, path},
        {len + 100, len, 0, path},
        {len, len, ERROR_INSUFFICIENT_BUFFER, path.substr(0, len - 1)},
        {5, 5, ERROR_INSUFFICIENT_BUFFER, path.substr(0, 4)},
        {1, 1, ERROR_INSUFFICIENT_BUFFER, L""},
    };
    for (const auto& c : cases) {
        // Eight characters beyond the size passed in, which must still be '#' afterwards.
        std::wstring buffer(c.size + 8, L'#');
        // An arbitrary value that has to survive a successful call, since success does not reset
        // the last error.
        SetLastError(4242);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), c.size), c.result) << "size " << c.size;
        EXPECT_EQ(GetLastError(), c.error == 0 ? 4242u : c.error) << "size " << c.size;
        EXPECT_EQ(std::wstring(buffer.c_str()), c.content) << "size " << c.size;
        EXPECT_EQ(buffer[c.size], L'#') << "wrote past the buffer, size " << c.size;
    }
    // With size 0 there is no room even for a terminator, so nothing may be written.
    wchar_t untouched = L'#';
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, &untouched, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(untouched, L'#');
}

TEST(GetModuleFileName, OtherModulesAreUnknown)
{
    wchar_t buffer[64] = L"unchanged";
    // Neither value is a module handle. The second is a valid address in this process, which must
    // not be enough.
    for (HMODULE module : {reinterpret_cast<HMODULE>(0x1000), reinterpret_cast<HMODULE>(&buffer)}) {
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(module, buffer, 64), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_EQ(zeph::module_file_name(reinterpret_cast<HMODULE>(0x1000)), L"");
    EXPECT_EQ(zeph::module_directory(reinterpret_cast<HMODULE>(0x1000)), L"");
}

// Runs a copy of this program through a link in another folder and returns
// the module path the copy reported.
std::string probe_module_path(const fs::path& program)
{
    const fs::path out = program.parent_path() / "probe.out";
    // env keeps a bare pointer into this string, so it has to live until posix_spawn has returned.
    const std::string env_entry = "ZEMBRA_MODULE_PROBE=" + out.string();
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    // This cannot clash with an inherited entry of the same name: a process started with one has
    // already left as a probe.
    env.push_back(const_cast<char*>(env_entry.c_str()));
    env.push_back(nullptr);
    std::string arg0 = program.string();
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    // The child is started by the path given, so a link is really followed. The texts in angle
    // brackets returned on failure cannot equal an absolute path, so the comparison in the test
    // fails and shows the reason.
    if (posix_spawn(&pid, arg0.c_str(), nullptr, nullptr, argv, env.data()) != 0)
        return "<spawn failed>";
    int status = 0;
    // The child has to be finished before its output file is read.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<probe failed>";
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GetModuleFileName, LinkStillNamesTheRealFileInAnyScript)
{
    const zembra_test::temp_dir temp("zembra-module-");
    const fs::path& base = temp.path();
    const fs::path real_dir = base / "lib \xC3\xA9\xE6\x9D\xB1"; // "lib é東"
    const fs::path link_dir = base / "bin";
    fs::create_directories(real_dir);
    fs::create_directories(link_dir);
    const fs::path real_file = real_dir / "zembra";
    // Copies the contents of the running program, not the link, so that a real executable stands
    // in a folder with a non-ASCII name.
    fs::copy_file("/proc/self/exe", real_file);
    // The owner needs the right to execute the copy, or the spawn fails.
    fs::permissions(real_file, fs::perms::owner_all);
    fs::create_symlink(real_file, link_dir / "zembra");

    // Started through the link or directly, the answer is the same real file. Each run writes its
    // probe.out beside the path it was started by, so the two do not share a file.
    EXPECT_EQ(probe_module_path(link_dir / "zembra"), real_file.string());
    EXPECT_EQ(probe_module_path(real_file), real_file.string());
}

TEST(LastError, EachThreadHasItsOwn)
{
    SetLastError(111);
    DWORD seen_in_thread = 0;
    DWORD set_in_thread = 0;
    std::thread other([&] {
        seen_in_thread = GetLastError();
        SetLastError(222);
        set_in_thread = GetLastError();
    });
    // Joining first makes it sound to read the two plain variables that the thread wrote.
    other.join();
    EXPECT_EQ(seen_in_thread, 0u);
    EXPECT_EQ(set_in_thread, 222u);
    // The 222 set in the other thread must not show here.
    EXPECT_EQ(GetLastError(), 111u);
}

} // namespace
