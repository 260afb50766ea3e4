// An in-memory registry store for tests: a tree of keys whose names compare
// case-insensitively, holding typed values as raw bytes. It counts opens and
// closes and can run a test's code between two queries, so that code reading
// the registry can be checked against the exact contract of the calls.
#pragma once

#include <windows.h>

#include "platform/win32/registry_store.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace win32 {

class memory_registry final : public registry_store {
public:
    // One query as the store saw it; number counts every query of the store
    // from 1 on.
    struct query_event {
        std::wstring key_path;
        std::wstring name;
        unsigned long number;
    };
    using query_hook = std::function<void(memory_registry& store, const query_event& query)>;

    memory_registry();
    ~memory_registry() override;
    memory_registry(const memory_registry&) = delete;
    memory_registry& operator=(const memory_registry&) = delete;

    // Key paths are backslash-separated below the store's root; "" is the
    // root. Setting a value creates its key and every level above it.
    void create_key(const std::wstring& path);
    void set_value(const std::wstring& key_path, const std::wstring& name, DWORD type, std::vector<BYTE> data);
    // REG_SZ / REG_EXPAND_SZ: UTF-16LE with one terminating NUL unit.
    void set_string(const std::wstring& key_path, const std::wstring& name, const std::wstring& text);
    void set_expand_string(const std::wstring& key_path, const std::wstring& name, const std::wstring& text);
    void set_dword(const std::wstring& key_path, const std::wstring& name, DWORD value);
    void set_binary(const std::wstring& key_path, const std::wstring& name, std::vector<BYTE> data);
    // Each string with its terminator, then one more NUL unit.
    void set_multi_string(const std::wstring& key_path, const std::wstring& name,
                          const std::vector<std::wstring>& strings);
    // False when there was no such value.
    bool delete_value(const std::wstring& key_path, const std::wstring& name);

    // Successful opens and closes of tokens, in all and per key path.
    unsigned long open_count() const;
    unsigned long close_count() const;
    unsigned long open_count(const std::wstring& key_path) const;
    unsigned long close_count(const std::wstring& key_path) const;
    // Tokens handed out and not yet closed.
    unsigned long live_count() const;
    unsigned long query_count() const;

    // Runs after every query has produced its result, outside the store's
    // lock, so the hook may change values (or install another hook).
    void set_after_query(query_hook hook);
    // Replaces the value once, right after the store's nth query of it from
    // now on (n = 1: after the next query of that value).
    void replace_after_query(const std::wstring& key_path, const std::wstring& name, unsigned long nth, DWORD type,
                             std::vector<BYTE> data);

    LSTATUS open_key(void* parent, const std::wstring& subkey, void** key) override;
    LSTATUS query_value(void* key, const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) override;
    void close_key(void* key) override;

private:
    struct value_data {
        DWORD type = REG_NONE;
        std::vector<BYTE> bytes;
    };
    struct node {
        std::wstring path;
        std::map<std::wstring, std::unique_ptr<node>> children; // by folded name
        std::map<std::wstring, value_data> values;              // by folded name
        unsigned long opens = 0;
        unsigned long closes = 0;
    };
    struct token {
        node* key;
    };

    node* find(const std::wstring& path) const;
    node* find_or_create(const std::wstring& path);

    mutable std::mutex m_mutex;
    node m_root;
    std::set<token*> m_tokens;
    unsigned long m_opens = 0;
    unsigned long m_closes = 0;
    unsigned long m_queries = 0;
    std::shared_ptr<query_hook> m_hook;
};

} // namespace win32
