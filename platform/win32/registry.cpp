#include <windows.h>

#include "platform/win32/registry_store.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

namespace {

// An HKEY handed out by RegOpenKeyExW: a key of one store, named by the
// store's token. The handle keeps its store alive, so replacing the store of
// a root does not pull it from under open keys.
struct open_key {
    std::shared_ptr<win32::registry_store> store;
    void* token;
};

struct root_state {
    std::shared_ptr<win32::registry_store> store;
    bool installed = false; // false: the platform's default, made on first use
};

class dispatcher {
public:
    static dispatcher& instance()
    {
        static dispatcher* d = new dispatcher; // outlives every static object
        return *d;
    }

    static bool is_root(HKEY key)
    {
        return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE
               || key == HKEY_USERS;
    }

    void install(HKEY root, std::shared_ptr<win32::registry_store> store)
    {
        std::lock_guard lock(m_mutex);
        root_state& state = m_roots[root];
        state.installed = store != nullptr;
        state.store = std::move(store);
    }

    // The store behind a root; null for a root with nothing behind it.
    std::shared_ptr<win32::registry_store> root_store(HKEY root)
    {
        std::unique_lock lock(m_mutex);
        root_state& state = m_roots[root];
        if (state.installed || state.store != nullptr || root != HKEY_CLASSES_ROOT)
            return state.store;
        lock.unlock();
        // Built outside the lock: the desktop view may take a while.
        auto store = win32::make_classes_root_store();
        lock.lock();
        if (!m_roots[root].installed && m_roots[root].store == nullptr)
            m_roots[root].store = store;
        return m_roots[root].store;
    }

    // Resolves a handle to its store and token; false for a handle that was
    // never handed out or is already closed.
    bool resolve(HKEY key, std::shared_ptr<win32::registry_store>& store, void*& token)
    {
        if (is_root(key)) {
            store = root_store(key);
            token = nullptr;
            return true;
        }
        std::lock_guard lock(m_mutex);
        auto* k = reinterpret_cast<open_key*>(key);
        if (m_handles.count(k) == 0)
            return false;
        store = k->store;
        token = k->token;
        return true;
    }

    HKEY add(std::shared_ptr<win32::registry_store> store, void* token)
    {
        auto* k = new open_key{std::move(store), token};
        {
            std::lock_guard lock(m_mutex);
            m_handles.insert(k);
        }
        if (win32::registry_observer* o = m_observer.load())
            o->key_opened();
        return reinterpret_cast<HKEY>(k);
    }

    // Takes the handle out of the table; null when it is not one of ours.
    std::unique_ptr<open_key> remove(HKEY key)
    {
        auto* k = reinterpret_cast<open_key*>(key);
        {
            std::lock_guard lock(m_mutex);
            if (m_handles.erase(k) == 0)
                return nullptr;
        }
        if (win32::registry_observer* o = m_observer.load())
            o->key_closed();
        return std::unique_ptr<open_key>(k);
    }

    void close_root(HKEY root)
    {
        if (win32::registry_observer* o = m_observer.load())
            o->root_closed(root);
    }

    void observe(win32::registry_observer* observer) { m_observer.store(observer); }

private:
    std::mutex m_mutex;
    std::map<HKEY, root_state> m_roots;
    std::unordered_set<open_key*> m_handles;
    std::atomic<win32::registry_observer*> m_observer{nullptr};
};

} // namespace

namespace win32 {

void install_registry_store(HKEY root, std::shared_ptr<registry_store> store)
{
    dispatcher::instance().install(root, std::move(store));
}

void observe_registry(registry_observer* observer)
{
    dispatcher::instance().observe(observer);
}

} // namespace win32

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    (void)ulOptions;
    (void)samDesired; // every store is read-only; any access reads
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    try {
        dispatcher& d = dispatcher::instance();
        std::shared_ptr<win32::registry_store> store;
        void* parent = nullptr;
        if (hKey == nullptr || !d.resolve(hKey, store, parent))
            return ERROR_INVALID_HANDLE;
        if (store == nullptr)
            return ERROR_FILE_NOT_FOUND;
        void* token = nullptr;
        const LSTATUS result = store->open_key(parent, lpSubKey != nullptr ? lpSubKey : L"", &token);
        if (result != ERROR_SUCCESS)
            return result;
        if (token == nullptr)
            return ERROR_FILE_NOT_FOUND;
        try {
            *phkResult = d.add(store, token);
        } catch (...) {
            store->close_key(token);
            throw;
        }
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData)
{
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    try {
        dispatcher& d = dispatcher::instance();
        std::shared_ptr<win32::registry_store> store;
        void* token = nullptr;
        if (hKey == nullptr || !d.resolve(hKey, store, token))
            return ERROR_INVALID_HANDLE;
        if (store == nullptr)
            return ERROR_FILE_NOT_FOUND;
        return store->query_value(token, lpValueName != nullptr ? lpValueName : L"", lpType, lpData, lpcbData);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LSTATUS WINAPI RegCloseKey(HKEY hKey)
{
    dispatcher& d = dispatcher::instance();
    if (dispatcher::is_root(hKey)) {
        // Closing a root is harmless and the root stays usable.
        d.close_root(hKey);
        return ERROR_SUCCESS;
    }
    std::unique_ptr<open_key> k = hKey != nullptr ? d.remove(hKey) : nullptr;
    if (k == nullptr)
        return ERROR_INVALID_HANDLE;
    k->store->close_key(k->token);
    return ERROR_SUCCESS;
}
