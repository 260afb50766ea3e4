/*
 * Table-driven checks of the path helpers, plus one check on the path of the running program. The
 * helpers under test accept both slash and backslash on every system, so the tables mix the two
 * freely. Extension results are compared as pointers, combined paths as text. The last test takes
 * the module path apart and puts it back together with the helpers that the earlier tests cover.
 */
#include "support/path.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

using zeph::is_path_separator;
using zeph::path_combine;
using zeph::path_extension;

TEST(IsPathSeparator, OnlyBackslashAndSlash)
{
    // U+2215 and U+FF0F look like a slash but must not count as one, and neither may the
    // terminating null.
    const struct {
        wchar_t ch;
        bool expected;
    } cases[] = {
        {L'\\', true}, {L'/', true}, {L'\0', false}, {L':', false}, {L'.', false}, {L'a', false},
        {L'|', false}, {L'\x2215', false}, {L'\xFF0F', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_path_separator(c.ch), c.expected) << static_cast<unsigned long>(c.ch);
}

TEST(PathExtension, PointsIntoTheCallersText)
{
    // The last dot counts, and only after the last separator: in "archive.tar.gz" that is offset
    // 11, not 7, while the dot in "C:/my.dir/file" belongs to a folder. A trailing dot is an
    // extension too.
    const struct {
        const wchar_t* path;
        long offset; // of the dot, or -1 for none
    } cases[] = {
        {L"C:/web/page.html", 11},
        {L"archive.tar.gz", 11},
        {L"notes.", 5},
        {L"C:/home/.profile", 8},
        {L"C:\\web\\page.xml", 11},
        {L".html", 0},
        {L"C:/my.dir/file", -1},
        {L"C:\\my.dir\\file", -1},
        {L"C:/my.dir/", -1},
        {L"file", -1},
        {L"", -1},
    };
    for (const auto& c : cases) {
        // The flag only decides what stands for "no extension": null or an empty string.
        const wchar_t* with_null = path_extension(c.path, true);
        const wchar_t* with_empty = path_extension(c.path, false);
        if (c.offset < 0) {
            EXPECT_EQ(with_null, nullptr) << static_cast<const void*>(c.path);
            ASSERT_NE(with_empty, nullptr);
            EXPECT_EQ(*with_empty, L'\0');
            // The empty string is not a pointer into the caller's text.
            EXPECT_FALSE(with_empty >= c.path && with_empty <= c.path + std::wcslen(c.path));
        } else {
            // This compares addresses, so a copy of the extension with equal text would fail.
            EXPECT_EQ(with_null, c.path + c.offset);
            EXPECT_EQ(with_empty, c.path + c.offset);
        }
    }
}

TEST(PathExtension, NullPathHasNone)
{
    EXPECT_EQ(path_extension(nullptr, true), nullptr);
    const wchar_t* empty = path_extension(nullptr, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(*empty, L'\0');
    EXPECT_EQ(empty, path_extension(L"file", false)) << "one shared empty string";
}

TEST(PathCombine, AddsASeparatorOnlyWhereOneIsMissing)
{
    // The given separator is used only when a non-empty folder ends in neither kind, so "C:/web/"
    // keeps its slash even with a backslash asked for. A null or empty name still gets the
    // separator after the folder.
    const struct {
        const wchar_t* folder;
        const wchar_t* name;
        wchar_t separator;
        std::wstring expected;
    } cases[] = {
        {L"C:/web", L"page.xml", L'\\', L"C:/web\\page.xml"},
        {L"C:/web", L"page.xml", L'/', L"C:/web/page.xml"},
        {L"C:/web/", L"page.xml", L'\\', L"C:/web/page.xml"},
        {L"C:\\web\\", L"page.xml", L'/', L"C:\\web\\page.xml"},
        {nullptr, L"page.xml", L'\\', L"page.xml"},
        {L"", L"page.xml", L'\\', L"page.xml"},
        {L"C:/web", nullptr, L'\\', L"C:/web\\"},
        {L"C:/web/", nullptr, L'\\', L"C:/web/"},
        {nullptr, nullptr, L'\\', L""},
        {L"C:", L"search.exe", L'/', L"C:/search.exe"},
        {L"/usr/lib/zembra", L"Zembra.xml", L'/', L"/usr/lib/zembra/Zembra.xml"},
        {L"a", L"", L'/', L"a/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_combine(c.folder, c.name, c.separator), c.expected);
}

// The running test program is the module; its path is whatever the system
// says, so the checks are about how the pieces relate.
TEST(ModulePath, DirectoryAndNameRebuildTheModulePath)
{
    const std::wstring file = zeph::module_file_name();
    const std::wstring folder = zeph::module_directory();
    ASSERT_FALSE(file.empty());
    // Strictly shorter, so that indexing at folder.size() and the substr one past it stay in
    // range.
    ASSERT_LT(folder.size(), file.size());
    EXPECT_EQ(file.compare(0, folder.size(), folder), 0);
    EXPECT_TRUE(is_path_separator(file[folder.size()]));
    const std::wstring name = file.substr(folder.size() + 1);
    EXPECT_EQ(name.find_first_of(L"\\/"), std::wstring::npos);
    // rfind from position 0 can match only at the start, so this is a prefix test and a suffix
    // such as ".exe" is allowed.
    EXPECT_EQ(name.rfind(L"support_tests", 0), 0u) << "the module is this test program";
    EXPECT_EQ(path_combine(folder.c_str(), name.c_str(), file[folder.size()]), file);
}

} // namespace
