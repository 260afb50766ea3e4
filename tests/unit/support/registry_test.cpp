/*
 * Tests the registry key and value wrappers against whichever store the fixture supplies. The
 * sharing tests follow one handle through its holders, checking the share count and, where the
 * store can count, the moment of the real close. The reading tests write raw bytes with the
 * fixture and compare the decoded text or the error code. Checks that need counting or a change
 * between two queries are skipped on a store that offers neither.
 */
#include "registry_fixture.h"

#include "support/com_error.h"
#include "support/registry_key.h"
#include "support/registry_value.h"
#include "support/system_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using zembra_test::dword_bytes;
using zembra_test::utf16le;
using zeph::registry_key;
using zeph::registry_value;

// Gives each test a new store fixture and an existing, empty key at key_path, since GoogleTest
// builds a new object of this class for every test.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = zembra_test::make_registry_fixture();
        // The first level has to contain unique(), because the Windows fixture refuses to write
        // below any other name.
        key_path = L"ZembraTest." + fixture->unique() + L".Key";
        fixture->create_key(key_path);
    }

    // Opens the test key below the root, as the program lookup does.
    registry_key open_test_key()
    {
        registry_key root(fixture->root());
        registry_key key = root.open(key_path, KEY_READ);
        // The root wrapper is released before the key is used, so every test that opens its key
        // here also relies on a key outliving its parent.
        root.release();
        return key;
    }

    // Close counts are checked where the store can count them; the rest of
    // each sharing test runs against every store.
    void expect_closes(unsigned long expected, const char* when)
    {
        // A store that cannot count reports 0 for closes(), so tests may take a starting number
        // without asking first; only the comparison has to be guarded.
        if (fixture->can_count()) {
            EXPECT_EQ(fixture->closes(), expected) << when;
        }
    }

    std::unique_ptr<zembra_test::registry_fixture> fixture;
    std::wstring key_path;
};

TEST_F(Registry, FreshKeyReleasedOnceClosesOnceWithoutACount)
{
    const unsigned long closes = fixture->closes();
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    // A key with a single holder has no share count; one appears only when the handle is first
    // shared.
    EXPECT_EQ(key.shared_count, nullptr);
    key.release();
    EXPECT_EQ(key.handle, nullptr);
    EXPECT_EQ(key.shared_count, nullptr);
    expect_closes(closes + 1, "the only holder closes once");
    key.release(); // a second release closes nothing
    expect_closes(closes + 1, "a second release closes nothing");
}

TEST_F(Registry, ValueSharesTheKeyAndTheLastHolderCloses)
{
    fixture->set_raw(key_path, L"", REG_SZ, utf16le(L"text"));
    const unsigned long closes = fixture->closes();
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    {
        // Making a value turns the key itself into a shared one: its count goes from null to 2,
        // one for the key and one for the value.
        registry_value value = key.value(L"");
        ASSERT_NE(key.shared_count, nullptr);
        EXPECT_EQ(key.shared_count, value.key.shared_count);
        EXPECT_EQ(value.key.handle, key.handle);
        EXPECT_EQ(*key.shared_count, 2);
    }
    ASSERT_NE(key.shared_count, nullptr);
    // The count stays in place at 1 when the other holder goes; it does not return to null until
    // the key is released.
    EXPECT_EQ(*key.shared_count, 1);
    expect_closes(closes, "the value's release leaves the key open");
    // The temporary value raises the count to 2 and drops it to 1 again, so the release below is
    // still the last one.
    EXPECT_TRUE(key.value(L"").exists()) << "the handle is still open";
    key.release();
    EXPECT_EQ(key.shared_count, nullptr);
    expect_closes(closes + 1, "the key's release closes it");
}

TEST_F(Registry, ReleasingTheKeyFirstLeavesTheValueUsable)
{
    fixture->set_raw(key_path, L"name", REG_SZ, utf16le(L"kept open"));
    const unsigned long closes = fixture->closes();
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    {
        const registry_value value = key.value(L"name");
        // Only the key's own members are cleared. The count drops from 2 to 1 and the value keeps
        // the handle, which closes when the value leaves this block.
        key.release();
        EXPECT_EQ(key.handle, nullptr);
        expect_closes(closes, "the key's release leaves the value's handle open");
        ASSERT_NE(value.key.shared_count, nullptr);
        EXPECT_EQ(*value.key.shared_count, 1);
        EXPECT_TRUE(value.exists());
        EXPECT_EQ(value.read_string(), L"kept open");
    }
    expect_closes(closes + 1, "the value's release closes it");
}

TEST_F(Registry, TwoValuesCloseOnlyAtTheThirdRelease)
{
    const unsigned long closes = fixture->closes();
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    // The values sit in unique_ptrs so that the test picks the order of release: the count goes 3,
    // 2, 1 and reaches the close only with the second value. No value named "a" exists in the
    // store, yet its wrapper holds the key all the same.
    auto first = std::make_unique<registry_value>(key.value(L"a"));
    fixture->set_raw(key_path, L"b", REG_SZ, utf16le(L"second"));
    auto second = std::make_unique<registry_value>(key.value(L"b"));
    ASSERT_NE(key.shared_count, nullptr);
    EXPECT_EQ(*key.shared_count, 3);
    first.reset();
    key.release();
    expect_closes(closes, "the second value still holds the key");
    EXPECT_EQ(second->read_string(), L"second") << "the handle is still open";
    second.reset();
    expect_closes(closes + 1, "the last holder closes");
}

TEST_F(Registry, CopiesOfAnEmptyKeyStayEmptyWithoutACount)
{
    // With no handle to share, neither copying the key nor making a value from it may create a
    // count.
    registry_key empty;
    const registry_key copy(empty);
    EXPECT_EQ(copy.handle, nullptr);
    EXPECT_EQ(copy.shared_count, nullptr);
    EXPECT_EQ(empty.shared_count, nullptr);
    registry_value value = empty.value(L"");
    EXPECT_EQ(value.key.shared_count, nullptr);
    EXPECT_FALSE(value.exists());
}

TEST_F(Registry, OpeningAMissingKeyGivesAnEmptyKeyAndTheCode)
{
    registry_key root(fixture->root());
    const std::wstring missing = L"ZembraTest." + fixture->unique() + L".Missing";
    // Missing at the first level, below a missing level, and below a level that exists: all three
    // must give the same code.
    const std::wstring cases[] = {missing, missing + L"\\below", key_path + L"\\missing"};
    for (const std::wstring& path : cases) {
        // A starting number that no expected result equals, so an error place left unwritten shows
        // up.
        LONG error = 12345;
        registry_key key = root.open(path, KEY_READ, &error);
        EXPECT_EQ(key.handle, nullptr);
        EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(root.open(path).handle, nullptr) << "no error place: still no throw";
    }
    // Success has to overwrite the error place too, not leave the old number there.
    LONG error = 12345;
    EXPECT_NE(root.open(key_path, KEY_READ, &error).handle, nullptr);
    EXPECT_EQ(error, ERROR_SUCCESS);
    root.release();
}

TEST_F(Registry, OpensSeveralLevelsAndIgnoresCase)
{
    // set_raw creates every level on the way, so the mixed-case spelling here is the stored one
    // and the paths below vary from it.
    fixture->set_raw(key_path + L"\\Shell\\Open\\Command", L"", REG_SZ, utf16le(L"deep"));
    registry_key root(fixture->root());
    // Empty levels (a doubled, leading or trailing backslash) are passed over.
    for (const std::wstring& path : {key_path + L"\\Shell\\Open\\Command", key_path + L"\\shell\\open\\command",
                                     key_path + L"\\SHELL\\OPEN\\COMMAND", key_path + L"\\Shell\\\\Open\\Command",
                                     key_path + L"\\Shell\\Open\\Command\\", L"\\" + key_path + L"\\Shell\\Open\\Command"}) {
        registry_key key = root.open(path);
        ASSERT_NE(key.handle, nullptr);
        EXPECT_EQ(key.value(L"").read_string(), L"deep");
    }
    registry_key shell = root.open(key_path + L"\\shell");
    root.release();
    ASSERT_NE(shell.handle, nullptr);
    // Opens relative to a key that is not a root, after the root wrapper is gone.
    registry_key command = shell.open(L"open\\command");
    ASSERT_NE(command.handle, nullptr);
    EXPECT_EQ(command.value(L"").read_string(), L"deep");
}

TEST_F(Registry, ReleasedRootWrapperLeavesTheRootUsable)
{
    // Releasing a wrapper of the root does reach RegCloseKey, once per round and so 3 times in
    // all. The predefined root must survive that, which the next round shows by opening the key
    // again.
    const unsigned long root_closes = fixture->can_count_root_closes() ? fixture->root_closes() : 0;
    for (int round = 0; round < 3; ++round) {
        registry_key root(fixture->root());
        registry_key key = root.open(key_path);
        root.release();
        EXPECT_EQ(root.handle, nullptr);
        EXPECT_NE(key.handle, nullptr) << "round " << round;
    }
    if (fixture->can_count_root_closes()) {
        EXPECT_EQ(fixture->root_closes(), root_closes + 3);
    }
}

TEST_F(Registry, ExistsFollowsTheStoreWhateverTheType)
{
    // This value holds just a terminator, 2 bytes, and ZeroBytes below holds none at all. Both
    // exist; only a value that was never set, as in NoDefault, does not.
    fixture->set_raw(key_path + L"\\EmptyDefault", L"", REG_SZ, utf16le(L""));
    fixture->set_raw(key_path + L"\\DwordDefault", L"", REG_DWORD, dword_bytes(7));
    fixture->set_raw(key_path + L"\\ZeroBytes", L"", REG_BINARY, {});
    fixture->set_raw(key_path, L"Named", REG_SZ, utf16le(L"x"));
    fixture->create_key(key_path + L"\\NoDefault");
    const struct {
        std::wstring subkey;
        std::wstring name;
        bool expected;
    } cases[] = {
        {L"NoDefault", L"", false},  {L"EmptyDefault", L"", true}, {L"DwordDefault", L"", true},
        {L"ZeroBytes", L"", true},   {L"", L"Named", true},        {L"", L"named", true},
        {L"", L"Unnamed", false},
    };
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    for (const auto& c : cases) {
        // An empty subkey stands for the test key itself; the copy shares its handle instead of
        // opening another.
        registry_key sub = c.subkey.empty() ? key : key.open(c.subkey);
        ASSERT_NE(sub.handle, nullptr);
        EXPECT_EQ(sub.value(c.name).exists(), c.expected)
            << std::string(c.subkey.begin(), c.subkey.end()) << " / " << std::string(c.name.begin(), c.name.end());
    }
    EXPECT_FALSE(registry_key().value(L"").exists()) << "an empty key has no values";
}

// Throws when the key does not open, because GoogleTest's ASSERT macros cannot be used in a
// function that returns a value.
std::wstring read_default(const registry_key& parent, const std::wstring& subkey)
{
    registry_key key = parent.open(subkey);
    if (key.handle == nullptr)
        throw std::runtime_error("test key did not open");
    return key.value(L"").read_string();
}

TEST_F(Registry, ReadStringTakesHalfTheSizeLessTheTerminator)
{
    std::vector<BYTE> seven = utf16le(L"abc");
    // Cuts the 8 bytes of "abc" and its terminator to 7, leaving half a unit at the end.
    seven.resize(7);
    // The length is size / 2 - 1, never below zero. Terminated "abc" has 8 bytes and gives 3
    // characters; unterminated it has 6 and gives 2; with two terminators it has 10 and gives 4,
    // the last of them a null. 7 bytes round down to 3 units and give 2.
    const struct {
        const wchar_t* label;
        DWORD type;
        std::vector<BYTE> data;
        std::wstring expected;
    } cases[] = {
        {L"terminated", REG_SZ, utf16le(L"abc"), L"abc"},
        {L"unterminated", REG_SZ, utf16le(L"abc", 0), L"ab"},
        {L"twice terminated", REG_SZ, utf16le(L"abc", 2), std::wstring(L"abc\0", 4)},
        {L"odd size", REG_SZ, seven, L"ab"},
        {L"terminator only", REG_SZ, utf16le(L""), L""},
        {L"one byte", REG_SZ, {0x41}, L""},
        {L"no bytes", REG_SZ, {}, L""},
        {L"inner nul", REG_SZ, utf16le(std::wstring(L"a\0b", 3)), std::wstring(L"a\0b", 3)},
        // The last unit goes unexamined even when it is not a terminator.
        {L"last unit dropped", REG_SZ, utf16le(L"abcd", 0), L"abc"},
        {L"expand unexpanded", REG_EXPAND_SZ, utf16le(L"%SystemRoot%\\system32"), L"%SystemRoot%\\system32"},
        {L"non-ASCII", REG_SZ, utf16le(L"Gr\x00fc\x00df \x20ac"), L"Gr\x00fc\x00df \x20ac"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::wstring sub = L"Case" + std::to_wstring(index++);
        fixture->set_raw(key_path + L"\\" + sub, L"", c.type, c.data);
    }
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    // Counting starts over so that each case finds the subkey written for it in the first loop.
    index = 0;
    for (const auto& c : cases) {
        const std::wstring sub = L"Case" + std::to_wstring(index++);
        const std::wstring label = c.label;
        EXPECT_EQ(read_default(key, sub), c.expected) << std::string(label.begin(), label.end());
    }
}

TEST_F(Registry, ReadStringDecodesUtf16)
{
    // Little-endian units D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const std::vector<BYTE> pair = {0x3D, 0xD8, 0x00, 0xDE, 0, 0};       // U+1F600
    const std::vector<BYTE> lone_high = {0x41, 0, 0x3D, 0xD8, 0x42, 0, 0, 0}; // A, D83D, B
    const std::vector<BYTE> lone_low = {0x00, 0xDE, 0, 0};
    fixture->set_raw(key_path + L"\\Pair", L"", REG_SZ, pair);
    fixture->set_raw(key_path + L"\\LoneHigh", L"", REG_SZ, lone_high);
    fixture->set_raw(key_path + L"\\LoneLow", L"", REG_SZ, lone_low);
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
#ifdef _WIN32
    // wchar_t is one UTF-16 unit here, so the stored units come through unchanged, even unpaired
    // ones.
    EXPECT_EQ(read_default(key, L"Pair"), std::wstring(L"\xD83D\xDE00"));
    // The literal is split because B is a hex digit and would otherwise join the escape.
    EXPECT_EQ(read_default(key, L"LoneHigh"), std::wstring(L"A\xD83D" L"B"));
    EXPECT_EQ(read_default(key, L"LoneLow"), std::wstring(L"\xDE00"));
#else
    // A wider wchar_t holds the whole code point, so a pair becomes one character. A lone
    // surrogate becomes U+FFFD, and the unit after it is kept.
    EXPECT_EQ(read_default(key, L"Pair"), std::wstring(1, static_cast<wchar_t>(0x1F600)));
    EXPECT_EQ(read_default(key, L"LoneHigh"), std::wstring(L"A\xFFFD" L"B"));
    EXPECT_EQ(read_default(key, L"LoneLow"), std::wstring(L"\xFFFD"));
#endif
}

// Turns the outcome of a read into a code to compare: S_OK means that it succeeded. Exceptions
// other than com_error pass through and fail the test.
HRESULT read_error(const registry_value& value)
{
    try {
        value.read_string();
    } catch (const com::com_error& e) {
        return e.code();
    }
    return S_OK;
}

TEST_F(Registry, ReadStringRefusesOtherTypesAndMissingValues)
{
    fixture->set_raw(key_path, L"Dword", REG_DWORD, dword_bytes(1));
    // These bytes would read as a terminated "ab", so the refusal must come from the type and not
    // from the content.
    fixture->set_raw(key_path, L"Binary", REG_BINARY, {0x61, 0, 0x62, 0, 0, 0});
    fixture->set_raw(key_path, L"Multi", REG_MULTI_SZ, utf16le(std::wstring(L"a\0b\0", 4)));
    fixture->set_raw(key_path, L"None", REG_NONE, utf16le(L"abc"));
    // 0x70C is 1804, ERROR_INVALID_DATATYPE, in the Win32 facility. It is spelled out so that the
    // check does not lean on hresult_from_win32.
    const HRESULT invalid_datatype = static_cast<HRESULT>(0x8007070C);
    const struct {
        std::wstring name;
        HRESULT expected;
    } cases[] = {
        {L"Dword", invalid_datatype},
        {L"Binary", invalid_datatype},
        {L"Multi", invalid_datatype},
        {L"None", invalid_datatype},
        {L"Missing", zeph::hresult_from_win32(ERROR_FILE_NOT_FOUND)},
    };
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    for (const auto& c : cases) {
        const registry_value value = key.value(c.name);
        EXPECT_EQ(read_error(value), c.expected) << std::string(c.name.begin(), c.name.end());
    }
    // An empty key reports a bad handle, which tells it apart from a missing value in an open key.
    EXPECT_EQ(read_error(registry_key().value(L"")), zeph::hresult_from_win32(ERROR_INVALID_HANDLE));
}

TEST_F(Registry, ValueAndKeyStayUsableAfterAFailedRead)
{
    fixture->set_raw(key_path, L"Changing", REG_DWORD, dword_bytes(1));
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    // The value keeps the key and the name, not the data: the same object fails on the number
    // first and then reads the text that replaced it.
    const registry_value value = key.value(L"Changing");
    EXPECT_THROW(value.read_string(), com::com_error);
    fixture->set_raw(key_path, L"Changing", REG_SZ, utf16le(L"now text"));
    EXPECT_EQ(value.read_string(), L"now text");
    EXPECT_TRUE(key.value(L"Changing").exists());
}

TEST_F(Registry, ValueThatGrowsBetweenTheQueriesFails)
{
    if (!fixture->can_change_between_queries())
        GTEST_SKIP() << "this store cannot change a value between two queries";
    fixture->set_raw(key_path, L"Grows", REG_SZ, utf16le(L"abc"));
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    // Arm this after opening the key and directly before the read, since any other query of the
    // value would use up the change. The first query reports 8 bytes, the second finds 14 and does
    // not fit, and the read fails instead of trying again.
    fixture->change_after_next_query(key_path, L"Grows", REG_SZ, utf16le(L"abcdef"));
    EXPECT_EQ(read_error(key.value(L"Grows")), zeph::hresult_from_win32(ERROR_MORE_DATA));
}

TEST_F(Registry, ValueThatShrinksBetweenTheQueriesGivesTheNewText)
{
    if (!fixture->can_change_between_queries())
        GTEST_SKIP() << "this store cannot change a value between two queries";
    const struct {
        std::vector<BYTE> after;
        std::wstring expected;
    } cases[] = {
        {utf16le(L"ab"), L"ab"},
        {utf16le(L""), L""},
        {{}, L""},
    };
    registry_key key = open_test_key();
    ASSERT_NE(key.handle, nullptr);
    for (const auto& c : cases) {
        // Put back in every round, because the previous round left its shorter data in the store.
        fixture->set_raw(key_path, L"Shrinks", REG_SZ, utf16le(L"abcdef"));
        fixture->change_after_next_query(key_path, L"Shrinks", REG_SZ, c.after);
        // The length must come from the second query: 14 bytes are announced, but the 6 that
        // arrive for "ab" give 6 / 2 - 1 = 2 characters, with nothing left over from the larger
        // size.
        EXPECT_EQ(key.value(L"Shrinks").read_string(), c.expected);
    }
}

} // namespace
