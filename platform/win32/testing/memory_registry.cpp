/*
 * Keys form a tree of nodes reached level by level under folded names. The typed setters build raw
 * bytes and end in set_value, which creates missing keys. open_key walks the tree and hands out a
 * token; query_value and close_key accept a token only while it is in m_tokens. One mutex guards
 * the tree, the tokens, the counters and the hook. It is not recursive, so find and find_or_create
 * leave the locking to their callers. Keys are never removed, so the node pointer inside a token
 * stays valid as long as the store.
 */
#include "platform/win32/testing/memory_registry.h"

#include "platform/win32/wide_text.h"

#include <cstring>
#include <cwctype>

namespace win32 {

namespace {

// Stored and looked-up names both pass through here, which makes them case-insensitive: "Path" and
// "PATH" both become "path".
std::wstring fold(const std::wstring& name)
{
    std::wstring folded = name;
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return folded;
}

// Splits a key path into its levels. Empty levels (a leading, doubled or
// trailing backslash) are passed over, as the system's registry does.
std::vector<std::wstring> levels_of(const std::wstring& path)
{
    std::vector<std::wstring> levels;
    std::size_t start = 0;
    // With <= an empty path still makes one pass and yields no level, so it names the root. For
    // "A\B" start goes 0, 2, 4, and 4 is past the size of 3, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        if (end > start)
            levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

std::wstring child_path(const std::wstring& parent, const std::wstring& level)
{
    // The root's path is empty, so its children get no leading backslash.
    return parent.empty() ? level : parent + L"\\" + level;
}

} // namespace

memory_registry::memory_registry() = default;

memory_registry::~memory_registry()
{
    // The store owns its tokens; those a test left open are freed here.
    for (token* t : m_tokens)
        delete t;
}

// Returns null at the first missing level and creates nothing, so the counting and deleting
// callers leave the tree as it was. The caller holds m_mutex.
memory_registry::node* memory_registry::find(const std::wstring& path) const
{
    const std::vector<std::wstring> levels = levels_of(path);
    const node* n = &m_root;
    for (const std::wstring& level : levels) {
        auto it = n->children.find(fold(level));
        if (it == n->children.end())
            return nullptr;
        n = it->second.get();
    }
    return const_cast<node*>(n);
}

memory_registry::node* memory_registry::find_or_create(const std::wstring& path)
{
    const std::vector<std::wstring> levels = levels_of(path);
    node* n = &m_root;
    for (const std::wstring& level : levels) {
        // A new level starts as a null pointer that is filled below. The path keeps the spelling
        // of the first creation: after "Soft", creating "SOFT\App" gives the path "Soft\App".
        std::unique_ptr<node>& child = n->children[fold(level)];
        if (child == nullptr) {
            child = std::make_unique<node>();
            child->path = child_path(n->path, level);
        }
        n = child.get();
    }
    return n;
}

void memory_registry::create_key(const std::wstring& path)
{
    std::lock_guard lock(m_mutex);
    find_or_create(path);
}

void memory_registry::set_value(const std::wstring& key_path, const std::wstring& name, DWORD type,
                                std::vector<BYTE> data)
{
    std::lock_guard lock(m_mutex);
    node* n = find_or_create(key_path);
    if (n == nullptr)
        return;
    // Replaces the type and bytes of a value already stored under the same folded name.
    value_data& v = n->values[fold(name)];
    v.type = type;
    v.bytes = std::move(data);
}

void memory_registry::set_string(const std::wstring& key_path, const std::wstring& name, const std::wstring& text)
{
    // The terminator counts towards the stored size: "A" becomes 41 00 00 00, four bytes.
    set_value(key_path, name, REG_SZ, wide_to_utf16le(text, true));
}

void memory_registry::set_expand_string(const std::wstring& key_path, const std::wstring& name,
                                        const std::wstring& text)
{
    set_value(key_path, name, REG_EXPAND_SZ, wide_to_utf16le(text, true));
}

void memory_registry::set_dword(const std::wstring& key_path, const std::wstring& name, DWORD value)
{
    std::vector<BYTE> bytes(4);
    // Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
    set_value(key_path, name, REG_DWORD, std::move(bytes));
}

void memory_registry::set_binary(const std::wstring& key_path, const std::wstring& name, std::vector<BYTE> data)
{
    set_value(key_path, name, REG_BINARY, std::move(data));
}

void memory_registry::set_multi_string(const std::wstring& key_path, const std::wstring& name,
                                       const std::vector<std::wstring>& strings)
{
    std::vector<BYTE> bytes;
    for (const std::wstring& s : strings) {
        const std::vector<BYTE> one = wide_to_utf16le(s, true);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // The closing NUL unit, two bytes: "a" and "b" give 61 00 00 00 62 00 00 00 00 00, and an
    // empty list gives just 00 00.
    bytes.push_back(0);
    bytes.push_back(0);
    set_value(key_path, name, REG_MULTI_SZ, std::move(bytes));
}

bool memory_registry::delete_value(const std::wstring& key_path, const std::wstring& name)
{
    std::lock_guard lock(m_mutex);
    node* n = find(key_path);
    return n != nullptr && n->values.erase(fold(name)) != 0;
}

unsigned long memory_registry::open_count() const
{
    std::lock_guard lock(m_mutex);
    return m_opens;
}

unsigned long memory_registry::close_count() const
{
    std::lock_guard lock(m_mutex);
    return m_closes;
}

unsigned long memory_registry::open_count(const std::wstring& key_path) const
{
    std::lock_guard lock(m_mutex);
    const node* n = find(key_path);
    return n != nullptr ? n->opens : 0;
}

unsigned long memory_registry::close_count(const std::wstring& key_path) const
{
    std::lock_guard lock(m_mutex);
    const node* n = find(key_path);
    return n != nullptr ? n->closes : 0;
}

unsigned long memory_registry::live_count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<unsigned long>(m_tokens.size());
}

unsigned long memory_registry::query_count() const
{
    std::lock_guard lock(m_mutex);
    return m_queries;
}

void memory_registry::set_after_query(query_hook hook)
{
    std::lock_guard lock(m_mutex);
    // An empty function is stored as a null pointer, which is what query_value tests for. Sharing
    // the hook lets a running call keep it alive while another is installed.
    m_hook = hook ? std::make_shared<query_hook>(std::move(hook)) : nullptr;
}

// Installs a hook, so it takes the place of one set earlier. The key path is compared as a whole
// string after folding, so it needs single backslashes between levels and none at the ends.
void memory_registry::replace_after_query(const std::wstring& key_path, const std::wstring& name, unsigned long nth,
                                          DWORD type, std::vector<BYTE> data)
{
    const std::wstring folded_key = fold(key_path);
    const std::wstring folded_name = fold(name);
    // Shared because std::function needs a copyable callable; copies of the hook then count with
    // the same counter.
    auto seen = std::make_shared<unsigned long>(0);
    auto bytes = std::make_shared<std::vector<BYTE>>(std::move(data));
    set_after_query([=](memory_registry& store, const query_event& query) {
        if (fold(query.key_path) != folded_key || fold(query.name) != folded_name)
            return;
        if (++*seen != nth)
            return;
        store.set_value(key_path, name, type, *bytes);
        // Uninstalls the very hook that is running; the copy held by query_value keeps it and its
        // captures alive until it returns.
        store.set_after_query(nullptr);
    });
}

LSTATUS memory_registry::open_key(void* parent, const std::wstring& subkey, void** key)
{
    if (key == nullptr)
        return ERROR_INVALID_PARAMETER;
    *key = nullptr;
    std::lock_guard lock(m_mutex);
    node* base = &m_root;
    if (parent != nullptr) {
        auto* t = static_cast<token*>(parent);
        // The pointer is looked up before it is dereferenced, so a closed or foreign handle gives
        // ERROR_INVALID_HANDLE.
        if (m_tokens.count(t) == 0)
            return ERROR_INVALID_HANDLE;
        base = t->key;
    }
    // An empty subkey has no levels and opens the base key itself. A missing level fails before a
    // token is made or an open counted.
    const std::vector<std::wstring> levels = levels_of(subkey);
    node* n = base;
    for (const std::wstring& level : levels) {
        auto it = n->children.find(fold(level));
        if (it == n->children.end())
            return ERROR_FILE_NOT_FOUND;
        n = it->second.get();
    }
    // Each open gets a token of its own, so two opens of one key need two closes.
    auto* t = new token{n};
    m_tokens.insert(t);
    ++n->opens;
    ++m_opens;
    *key = t;
    return ERROR_SUCCESS;
}

// A null key reads from the root. With null data the call reports only type and size.
LSTATUS memory_registry::query_value(void* key, const std::wstring& name, DWORD* type, BYTE* data, DWORD* size)
{
    LSTATUS result = ERROR_SUCCESS;
    std::shared_ptr<query_hook> hook;
    query_event event;
    {
        std::lock_guard lock(m_mutex);
        const node* n = &m_root;
        if (key != nullptr) {
            auto* t = static_cast<token*>(key);
            if (m_tokens.count(t) == 0)
                return ERROR_INVALID_HANDLE;
            n = t->key;
        }
        // Missing values count as queries too, while an invalid handle has already returned and
        // neither counts nor runs the hook.
        event = query_event{n->path, name, ++m_queries};
        hook = m_hook;

        auto it = n->values.find(fold(name));
        if (it == n->values.end()) {
            result = ERROR_FILE_NOT_FOUND;
        } else if (data != nullptr && size == nullptr) {
            result = ERROR_INVALID_PARAMETER;
        } else {
            const value_data& v = it->second;
            const auto length = static_cast<DWORD>(v.bytes.size());
            if (type != nullptr)
                *type = v.type;
            if (data != nullptr) {
                // Too small: the caller learns the size it needs; its
                // buffer is left alone.
                if (*size < length) {
                    result = ERROR_MORE_DATA;
                } else if (length != 0) {
                    std::memcpy(data, v.bytes.data(), length);
                }
            }
            // Set on ERROR_MORE_DATA as well: a 2-byte buffer for a DWORD value leaves *size at 4,
            // ready for a second call.
            if (size != nullptr)
                *size = length;
        }
    }
    // The lock is released by now, since the hook may call back into the store and would otherwise
    // deadlock. The caller's output is already filled, so a change made here shows only in the
    // next query.
    if (hook != nullptr)
        (*hook)(*this, event);
    return result;
}

void memory_registry::close_key(void* key)
{
    std::lock_guard lock(m_mutex);
    auto* t = static_cast<token*>(key);
    // Null, unknown and already closed handles end here, uncounted and without being dereferenced.
    if (m_tokens.erase(t) == 0)
        return;
    ++t->key->closes;
    ++m_closes;
    delete t;
}

} // namespace win32
