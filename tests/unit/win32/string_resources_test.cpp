// LoadStringW over the registered string table: the two call shapes, the
// truncation rule and the missing-string case.

#include <platform/win32/string_resources.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ids of our own, far from the program's, so that other tests sharing this
// process do not see them.
constexpr UINT id_ascii = 0xE100;
constexpr UINT id_wide = 0xE101;
constexpr UINT id_empty = 0xE102;
constexpr UINT id_replaced = 0xE103;
// Left out of every registration here, so it stands for an id the table does not know.
constexpr UINT id_never = 0xE1FF;

const std::wstring ascii_text = L"&About...";
// Has characters from several scripts and one above 0xFFFF. Lengths are compared in wchar_t units,
// as size() counts them.
const std::wstring wide_text = L"Z\u00e9mbra \u6f22\u5b57 \U0001F600";

void register_fixture()
{
    // The texts come from temporaries to show the table keeps its own copies.
    std::wstring a = ascii_text, w = wide_text, e;
    // The empty text and the null one are registered on purpose: loading either must fail just
    // like an unknown id.
    const win32::string_resource entries[] = {
        {id_ascii, a.c_str()},
        {id_wide, w.c_str()},
        {id_empty, e.c_str()},
        {id_replaced, L"first"},
        {0xE104, nullptr},
    };
    win32::register_string_table(entries, std::size(entries));
    // Overwriting the sources after registration makes a table that kept only pointers return '#'
    // characters.
    a.assign(a.size(), L'#');
    w.assign(w.size(), L'#');
}

class LoadStringTest : public ::testing::Test {
protected:
    // Runs once before the suite's tests, not before each one. The test that replaces a string
    // therefore has an id of its own, which no other test reads.
    static void SetUpTestSuite() { register_fixture(); }
};

TEST_F(LoadStringTest, ZeroSizeGivesReadOnlyPointerAndLength)
{
    for (auto [id, expected] : {std::pair{id_ascii, ascii_text}, std::pair{id_wide, wide_text}}) {
        const wchar_t* p = nullptr;
        // With size 0 the buffer argument is the address of a pointer, which the call sets to the
        // table's own text instead of copying.
        int n = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&p), 0);
        ASSERT_EQ(n, static_cast<int>(expected.size()));
        ASSERT_NE(p, nullptr);
        // Built from pointer and length, so the check does not depend on a terminator after the
        // text.
        EXPECT_EQ(std::wstring(p, n), expected);
    }
}

TEST_F(LoadStringTest, CopiesAtMostSizeMinusOneAndTerminates)
{
    const int len = static_cast<int>(ascii_text.size());
    struct row { int size; int expected; };
    // The text has 9 characters. A size of 9 gives 8 of them and the terminator, 10 is the first
    // size that takes the whole text, and a size of 1 leaves room for the terminator only. The
    // result never counts the terminator.
    const row rows[] = {
        {1, 0}, {2, 1}, {len - 1, len - 2}, {len, len - 1}, {len + 1, len}, {len + 20, len},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("buffer of " + std::to_string(r.size));
        // Guard characters after the declared size catch writes past the end.
        std::vector<wchar_t> buffer(r.size + 4, L'!');
        int n = LoadStringW(nullptr, id_ascii, buffer.data(), r.size);
        EXPECT_EQ(n, r.expected);
        EXPECT_EQ(std::wstring(buffer.data(), r.expected), ascii_text.substr(0, r.expected));
        EXPECT_EQ(buffer[r.expected], L'\0');
        for (int i = r.size; i < r.size + 4; ++i)
            EXPECT_EQ(buffer[i], L'!') << "written past the buffer at " << i;
    }
}

TEST_F(LoadStringTest, NonAsciiCopiesWhole)
{
    wchar_t buffer[64];
    int n = LoadStringW(nullptr, id_wide, buffer, 64);
    EXPECT_EQ(n, static_cast<int>(wide_text.size()));
    EXPECT_EQ(std::wstring(buffer), wide_text);
}

TEST_F(LoadStringTest, MissingOrEmptyStringFails)
{
    for (UINT id : {id_never, id_empty, UINT{0xE104}}) {
        SCOPED_TRACE(id);
        // Starts non-empty, so the check of buffer[0] shows that a failed load clears the buffer.
        wchar_t buffer[8] = L"xxxxxxx";
        SetLastError(0);
        EXPECT_EQ(LoadStringW(nullptr, id, buffer, 8), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
        EXPECT_EQ(buffer[0], L'\0');

        const wchar_t* p = nullptr;
        SetLastError(0);
        EXPECT_EQ(LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&p), 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    }
}

TEST_F(LoadStringTest, NullBufferFails)
{
    EXPECT_EQ(LoadStringW(nullptr, id_ascii, nullptr, 10), 0);
    // With size 0 the call would store a pointer through the buffer argument, so null has to be
    // refused in this form too.
    EXPECT_EQ(LoadStringW(nullptr, id_ascii, nullptr, 0), 0);
}

TEST_F(LoadStringTest, RegisteringAgainReplacesButKeepsOldPointersValid)
{
    const wchar_t* before = nullptr;
    // before now points into the table, at the 5 characters of "first".
    ASSERT_EQ(LoadStringW(nullptr, id_replaced, reinterpret_cast<LPWSTR>(&before), 0), 5);

    const win32::string_resource again[] = {{id_replaced, L"second one"}};
    win32::register_string_table(again, 1);

    wchar_t buffer[32];
    EXPECT_EQ(LoadStringW(nullptr, id_replaced, buffer, 32), 10);
    EXPECT_EQ(std::wstring(buffer), L"second one");
    // A caller of the size 0 form holds a bare pointer and is not told about a replacement, so the
    // old text must stay readable after the new one is registered.
    EXPECT_EQ(std::wstring(before, 5), L"first");
}

} // namespace
