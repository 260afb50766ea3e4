// The three registry calls on Linux: dispatch to the store installed for a
// root, handle checks, and the RegQueryValueExW contract.
#include <windows.h>

#include "platform/win32/testing/memory_registry.h"
#include "platform/win32/testing/registry_counters.h"
#include "platform/win32/registry_store.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using win32::memory_registry;

// Gives each test a fresh in-memory store behind HKEY_CURRENT_USER, and checks afterwards that no
// key handle was left open.
class RegistryDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A baseline, so that TearDown checks only what this test opened and did not close.
        handles_before = win32::registry_open_handle_count();
        store = std::make_shared<memory_registry>();
        store->set_string(L"ZembraTest.Key", L"", L"abc");
        store->set_string(L"ZembraTest.Key", L"Text", L"hello");
        store->set_dword(L"ZembraTest.Key", L"Number", 0x01020304);
        store->set_binary(L"ZembraTest.Key", L"Empty", {});
        win32::install_registry_store(HKEY_CURRENT_USER, store);
    }
    void TearDown() override
    {
        win32::install_registry_store(HKEY_CURRENT_USER, nullptr);
        // Removing the store does not close the keys opened through it, so a handle that a test
        // forgot still shows in this count.
        EXPECT_EQ(win32::registry_open_handle_count(), handles_before) << "a test leaked a key handle";
    }

    // A failed open is reported here but does not stop the test, and the caller then gets null.
    // Callers that cannot go on with null assert it themselves.
    HKEY open(const wchar_t* path, HKEY root = HKEY_CURRENT_USER)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(root, path, 0, KEY_READ, &key), ERROR_SUCCESS);
        return key;
    }

    // Shared with the dispatch layer, so a test can change values and read the counts while the
    // store is installed.
    std::shared_ptr<memory_registry> store;
    unsigned long handles_before = 0;
};

TEST_F(RegistryDispatch, QueryShapesFollowTheContract)
{
    HKEY key = open(L"ZembraTest.Key");
    ASSERT_NE(key, nullptr);
    const std::vector<BYTE> hello = {'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, 0, 0};

    // Existence only.
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, L"Nothing", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    // Type and size.
    DWORD type = 99, size = 99;
    // Both variables start at 99, so the values checked below must have been written by the call.
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, hello.size());
    EXPECT_EQ(RegQueryValueExW(key, L"Number", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, 4u);

    // Data into buffers of several sizes.
    const struct {
        DWORD capacity;
        LSTATUS result;
    } cases[] = {{12, ERROR_SUCCESS}, {64, ERROR_SUCCESS}, {11, ERROR_MORE_DATA}, {0, ERROR_MORE_DATA}};
    for (const auto& c : cases) {
        // The filler shows both a write past the 12 bytes and a partial copy into a buffer that
        // was refused.
        std::vector<BYTE> buffer(64, 0xEE);
        DWORD capacity = c.capacity;
        EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, buffer.data(), &capacity), c.result)
            << c.capacity;
        EXPECT_EQ(capacity, hello.size()) << "the size needed or written, capacity " << c.capacity;
        if (c.result == ERROR_SUCCESS) {
            EXPECT_TRUE(std::equal(hello.begin(), hello.end(), buffer.begin()));
            EXPECT_EQ(buffer[hello.size()], 0xEE);
        } else {
            EXPECT_EQ(buffer, std::vector<BYTE>(64, 0xEE)) << "a refused buffer is left alone";
        }
    }

    // Type with data, and a null name for the default value.
    std::vector<BYTE> buffer(16);
    DWORD capacity = 16;
    type = 0;
    // The default value is "abc", 4 units with the terminator, hence 8 bytes.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, buffer.data(), &capacity), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(capacity, 8u);
    // The call above replaced the capacity with the 8 bytes it wrote, so it has to be set again
    // before each use.
    capacity = 16;
    EXPECT_EQ(RegQueryValueExW(key, L"Number", nullptr, nullptr, buffer.data(), &capacity), ERROR_SUCCESS);
    // A DWORD is kept in little-endian order, so 0x01020304 reads as 4, 3, 2, 1.
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 4), (std::vector<BYTE>{4, 3, 2, 1}));

    // A value of no bytes.
    capacity = 16;
    // A value of no bytes exists: the query succeeds with size 0 and its type, rather than
    // reporting a missing value.
    EXPECT_EQ(RegQueryValueExW(key, L"Empty", nullptr, &type, buffer.data(), &capacity), ERROR_SUCCESS);
    EXPECT_EQ(capacity, 0u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryDispatch, BadArgumentsAreRefused)
{
    HKEY key = open(L"ZembraTest.Key");
    DWORD reserved = 0, size = 4;
    BYTE data[4];
    // The reserved argument has to be null.
    EXPECT_EQ(RegQueryValueExW(key, L"Text", &reserved, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    // A buffer without a size gives the call no capacity to respect, so it is refused.
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"ZembraTest.Key", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    // The refusals above must leave the handle usable. The size of 4 is exactly a DWORD.
    EXPECT_EQ(RegQueryValueExW(key, L"Number", nullptr, nullptr, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryDispatch, UnknownAndClosedHandlesAreInvalid)
{
    HKEY key = open(L"ZembraTest.Key");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    int local = 0;
    // In turn: null, a key already closed, an address that was never handed out as a key, and a
    // number in the range of the predefined roots that is not one of them.
    const HKEY bad_handles[] = {nullptr, key, reinterpret_cast<HKEY>(&local), reinterpret_cast<HKEY>(0x80000042)};
    for (HKEY bad : bad_handles) {
        // Starts as something other than null, so the check below can see it being cleared.
        HKEY out = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegOpenKeyExW(bad, L"x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
        EXPECT_EQ(out, nullptr) << "the result place is cleared on failure";
        EXPECT_EQ(RegQueryValueExW(bad, L"", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
    }
    // The only open and close that reached the store are the two from the start of the test.
    EXPECT_EQ(store->open_count(), 1u);
    EXPECT_EQ(store->close_count(), 1u) << "a refused close does not reach the store";
}

TEST_F(RegistryDispatch, OpensLevelsBelowRootsAndKeys)
{
    store->set_string(L"A\\B\\C", L"", L"deep");
    HKEY a = open(L"a");
    // Opened relative to a, in another case than the key was created with.
    HKEY c = open(L"b\\C", a);
    HKEY again = open(L"", c); // the same key once more
    HKEY via_null = nullptr;
    EXPECT_EQ(RegOpenKeyExW(c, nullptr, 0, KEY_READ, &via_null), ERROR_SUCCESS);
    for (HKEY k : {c, again, via_null}) {
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(k, L"", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        // "deep" and its terminator are 5 units, or 10 bytes, and each of the three handles must
        // reach that same value.
        EXPECT_EQ(size, 10u);
    }
    EXPECT_NE(c, again) << "every open gives its own handle";
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(a, L"B\\missing", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    for (HKEY k : {a, c, again, via_null})
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // c, again and via_null are three opens of one key, counted together whatever the case of the
    // path.
    EXPECT_EQ(store->open_count(L"A\\B\\C"), 3u);
    EXPECT_EQ(store->close_count(L"a\\b\\c"), 3u);
}

TEST_F(RegistryDispatch, RootsCloseHarmlesslyAndAreCounted)
{
    // The root count is not part of this test's store and may not start at 0, so the test compares
    // the difference.
    const unsigned long before = win32::registry_root_close_count(HKEY_CURRENT_USER);
    for (int i = 0; i < 3; ++i) {
        // Closing a root leaves it usable, and the open that follows in each round proves it.
        EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        HKEY key = open(L"ZembraTest.Key");
        EXPECT_NE(key, nullptr);
        RegCloseKey(key);
    }
    EXPECT_EQ(win32::registry_root_close_count(HKEY_CURRENT_USER), before + 3);
    EXPECT_EQ(store->close_count(), 3u) << "root closes never reach the store";
    // The root's own values are the store root's.
    store->set_string(L"", L"AtRoot", L"r");
    // A root can be queried directly, without opening a key first.
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, L"AtRoot", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
}

TEST_F(RegistryDispatch, RootsWithoutAStoreAreEmpty)
{
    // Makes sure that this root has no store, whatever was installed before.
    win32::install_registry_store(HKEY_LOCAL_MACHINE, nullptr);
    HKEY key = reinterpret_cast<HKEY>(1);
    // The root itself is a valid handle, so the answer is that the key is missing, not that the
    // handle is invalid.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"ZembraTest.Key", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, L"", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // A store on one root is not seen through another.
    EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, L"ZembraTest.Key", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryDispatch, ReplacedStoreKeepsServingItsOpenKeys)
{
    HKEY old_key = open(L"ZembraTest.Key");
    auto other = std::make_shared<memory_registry>();
    other->set_string(L"Other", L"", L"x");
    // From here on new opens below the root go to other, while old_key stays tied to the store it
    // was opened in.
    win32::install_registry_store(HKEY_CURRENT_USER, other);

    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(old_key, L"Text", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 12u);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"ZembraTest.Key", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    HKEY new_key = open(L"other");
    EXPECT_EQ(RegCloseKey(old_key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(new_key), ERROR_SUCCESS);
    // Each close must reach the store that opened the key, so the two stores count one each.
    EXPECT_EQ(store->close_count(), 1u);
    EXPECT_EQ(other->close_count(), 1u);
}

} // namespace
