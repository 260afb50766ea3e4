// The in-memory store's own promises: the bytes its helpers write, names
// compared without case, counts, and running a test's code between queries.
#include "platform/win32/testing/memory_registry.h"

#include <gtest/gtest.h>

namespace {

using win32::memory_registry;

// What one read gave: the status of the last store call that decided it, and the type and bytes as
// far as the read got.
struct raw_value {
    LSTATUS result;
    DWORD type;
    std::vector<BYTE> bytes;
};

// Reads in the usual two steps, first type and size, then the data, so one successful call counts
// as two queries. The tests of the hook and of the replacement rely on that number.
raw_value read_raw(memory_registry& store, const std::wstring& path, const std::wstring& name)
{
    void* key = nullptr;
    // Members are initialised from left to right. If the open fails, the type stays REG_NONE,
    // bytes stays empty and there is no key to close.
    raw_value v{store.open_key(nullptr, path, &key), REG_NONE, {}};
    if (v.result != ERROR_SUCCESS)
        return v;
    DWORD size = 0;
    v.result = store.query_value(key, name, &v.type, nullptr, &size);
    if (v.result == ERROR_SUCCESS) {
        v.bytes.resize(size);
        // size goes in as the capacity and comes back updated. The type is not asked for again, so
        // v.type stays that of the first query even if the value changed in between.
        v.result = store.query_value(key, name, nullptr, v.bytes.data(), &size);
        v.bytes.resize(size);
    }
    // Reached after a failed query too, so each successful open is matched by a close.
    store.close_key(key);
    return v;
}

TEST(MemoryRegistry, HelpersWriteTheRegistryByteLayouts)
{
    memory_registry store;
    store.set_string(L"K", L"sz", L"A\x00e9");
    store.set_expand_string(L"K", L"expand", L"%X%");
    store.set_dword(L"K", L"dword", 0xA1B2C3D4);
    store.set_binary(L"K", L"binary", {9, 8, 7});
    store.set_multi_string(L"K", L"multi", {L"a", L"bc"});
    // One wchar_t above 0xFFFF, which must be stored as a UTF-16 surrogate pair. 0x1F600 becomes
    // 0xD83D 0xDE00, and in little-endian bytes 3D D8 00 DE, followed by the terminator.
    store.set_string(L"K", L"astral", std::wstring(1, static_cast<wchar_t>(0x1F600)));
    // set_value stores the bytes as given: a REG_SZ of one byte, with no terminator added and no
    // rounding to whole characters.
    store.set_value(L"K", L"raw", REG_SZ, {0x41});
    // Strings are UTF-16 in little-endian order and include their terminator. The multi-string
    // ends each item with a zero unit and the list with one more, so "a" and "bc" take 6 units, or
    // 12 bytes.
    const struct {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> bytes;
    } cases[] = {
        {L"sz", REG_SZ, {0x41, 0, 0xE9, 0, 0, 0}},
        {L"expand", REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0}},
        {L"dword", REG_DWORD, {0xD4, 0xC3, 0xB2, 0xA1}},
        {L"binary", REG_BINARY, {9, 8, 7}},
        {L"multi", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}},
        {L"astral", REG_SZ, {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
        {L"raw", REG_SZ, {0x41}},
    };
    for (const auto& c : cases) {
        const raw_value v = read_raw(store, L"K", c.name);
        EXPECT_EQ(v.result, ERROR_SUCCESS) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(v.type, c.type) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(v.bytes, c.bytes) << std::string(c.name.begin(), c.name.end());
    }
}

TEST(MemoryRegistry, NamesIgnoreCaseAndPathsNeedEveryLevelButSkipEmptyOnes)
{
    memory_registry store;
    store.set_string(L"Top\\Middle\\Leaf", L"Name", L"v");
    // A key without the value and a path that does not exist give the same error: Top\Middle is
    // there but has no Name, while Top\Leaf skips a level. Empty levels drop out, so Top\\Middle
    // with a doubled separator means Top\Middle and fails for the same reason as that row.
    const struct {
        std::wstring path;
        std::wstring name;
        LSTATUS expected;
    } cases[] = {
        {L"top\\MIDDLE\\leaf", L"NAME", ERROR_SUCCESS},
        {L"Top\\Middle", L"Name", ERROR_FILE_NOT_FOUND},
        {L"Top\\Leaf", L"Name", ERROR_FILE_NOT_FOUND},
        {L"\\Top\\Middle\\Leaf", L"Name", ERROR_SUCCESS},
        {L"Top\\\\Middle\\Leaf", L"Name", ERROR_SUCCESS},
        {L"Top\\Middle\\Leaf\\", L"Name", ERROR_SUCCESS},
        {L"Top\\\\Middle", L"Name", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_raw(store, c.path, c.name).result, c.expected) << std::string(c.path.begin(), c.path.end());
    // The result tells whether there was a value to delete, so the same call in another case finds
    // nothing the second time.
    EXPECT_TRUE(store.delete_value(L"TOP\\middle\\LEAF", L"name"));
    EXPECT_FALSE(store.delete_value(L"Top\\Middle\\Leaf", L"Name"));
    EXPECT_EQ(read_raw(store, L"Top\\Middle\\Leaf", L"Name").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read_raw(store, L"Top\\Middle\\Leaf", L"").result, ERROR_FILE_NOT_FOUND) << "no default value";
}

TEST(MemoryRegistry, CountsOpensAndClosesPerKey)
{
    memory_registry store;
    store.create_key(L"A\\B");
    void* a = nullptr;
    void* b1 = nullptr;
    void* b2 = nullptr;
    void* missing = nullptr;
    ASSERT_EQ(store.open_key(nullptr, L"A", &a), ERROR_SUCCESS);
    // Opened relative to a, while b2 below is opened from the top. Both must count under the full
    // path A\B.
    ASSERT_EQ(store.open_key(a, L"b", &b1), ERROR_SUCCESS);
    ASSERT_EQ(store.open_key(nullptr, L"a\\B", &b2), ERROR_SUCCESS);
    EXPECT_EQ(store.open_key(a, L"C", &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    // The failed open of C is not counted, which leaves A once and A\B twice.
    EXPECT_EQ(store.open_count(), 3u);
    EXPECT_EQ(store.open_count(L"A"), 1u);
    EXPECT_EQ(store.open_count(L"A\\B"), 2u);
    EXPECT_EQ(store.live_count(), 3u);
    store.close_key(b1);
    // The parent is closed while b2 is still open below it, and b2 must stay live.
    store.close_key(a);
    EXPECT_EQ(store.close_count(), 2u);
    EXPECT_EQ(store.close_count(L"a\\b"), 1u);
    EXPECT_EQ(store.live_count(), 1u);
    store.close_key(b2);
    store.close_key(b2); // unknown by now: not counted again
    EXPECT_EQ(store.close_count(L"A\\B"), 2u);
    EXPECT_EQ(store.close_count(), 3u);
    EXPECT_EQ(store.live_count(), 0u);
    EXPECT_EQ(store.open_count(L"Nowhere"), 0u);
}

TEST(MemoryRegistry, HookRunsAfterEveryQueryAndMayChangeTheStore)
{
    memory_registry store;
    store.set_string(L"K", L"V", L"one");
    std::vector<memory_registry::query_event> seen;
    // The hook gets the store itself, so it can write to the very value that was just queried.
    store.set_after_query([&seen](memory_registry& s, const memory_registry::query_event& q) {
        seen.push_back(q);
        s.set_string(L"K", L"V", L"changed " + std::to_wstring(q.number));
    });
    // The first query sees "one", which is 3 characters and a terminator, or 8 bytes. The hook
    // then writes "changed 1", which needs 20 bytes, so the second query finds its 8-byte buffer
    // too small.
    const raw_value v = read_raw(store, L"k", L"v");
    ASSERT_EQ(seen.size(), 2u);
    // The event gives the key's name as it was created, although it was opened as "k", but the
    // value's name as the caller spelled it.
    EXPECT_EQ(seen[0].key_path, L"K");
    EXPECT_EQ(seen[0].name, L"v");
    EXPECT_EQ(seen[0].number, 1u);
    EXPECT_EQ(seen[1].number, 2u);
    // The second query saw what the hook wrote after the first.
    EXPECT_EQ(v.result, ERROR_MORE_DATA);
    EXPECT_EQ(store.query_count(), 2u);
    // Null removes the hook, so the reads below no longer add to seen.
    store.set_after_query(nullptr);
    EXPECT_EQ(read_raw(store, L"K", L"V").bytes.size(), 20u); // "changed 2" + terminator
    EXPECT_EQ(seen.size(), 2u);
}

TEST(MemoryRegistry, ReplaceAfterTheNthQueryOfOneValue)
{
    memory_registry store;
    store.set_string(L"K", L"V", L"before");
    store.set_string(L"K", L"Other", L"x");
    store.replace_after_query(L"k", L"V", 2, REG_DWORD, {1, 0, 0, 0});
    EXPECT_EQ(read_raw(store, L"K", L"Other").type, static_cast<DWORD>(REG_SZ)); // other values do not count
    raw_value first = read_raw(store, L"K", L"V"); // queries 1 and 2 of V: replaced after the second
    EXPECT_EQ(first.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(first.result, ERROR_SUCCESS);
    // These are queries 3 and 4 of V, and both meet the DWORD.
    raw_value second = read_raw(store, L"K", L"V");
    EXPECT_EQ(second.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(second.bytes, (std::vector<BYTE>{1, 0, 0, 0}));
    store.set_string(L"K", L"V", L"again");
    // Queries 5 and 6 must still find the new string. A replacement that stayed armed would have
    // turned it back into a DWORD.
    EXPECT_EQ(read_raw(store, L"K", L"V").type, static_cast<DWORD>(REG_SZ)) << "the replacement happens once";
}

} // namespace
