// LoadStringW over the table registered with win32::register_string_table.

#include "string_resources.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace {

struct string_table {
    std::shared_mutex lock;
    // Texts are never freed: LoadStringW hands out read-only pointers to them
    // that callers may keep for the life of the program, as they may keep
    // pointers into a module's resources on Windows.
    std::deque<std::wstring> texts;
    std::unordered_map<UINT, const std::wstring*> by_id;
};

string_table& table()
{
    static string_table instance;
    return instance;
}

} // namespace

namespace win32 {

void register_string_table(const string_resource* entries, size_t count)
{
    if (!entries)
        return;
    auto& t = table();
    std::unique_lock guard(t.lock);
    for (size_t i = 0; i < count; ++i) {
        if (!entries[i].text)
            continue;
        t.texts.emplace_back(entries[i].text);
        t.by_id[entries[i].id] = &t.texts.back();
    }
}

} // namespace win32

// There is a single module, so hInstance is not looked at.
int WINAPI LoadStringW(HINSTANCE, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    if (!lpBuffer || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }

    const std::wstring* text = nullptr;
    {
        auto& t = table();
        std::shared_lock guard(t.lock);
        auto it = t.by_id.find(uID);
        if (it != t.by_id.end())
            text = it->second;
    }

    // An empty string cannot be stored in a Windows string table; it reads as
    // a missing one there, and so it does here.
    if (!text || text->empty()) {
        if (cchBufferMax > 0)
            lpBuffer[0] = L'\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }

    if (cchBufferMax == 0) {
        // The caller passed the address of a pointer disguised as the buffer.
        const wchar_t* p = text->c_str();
        std::memcpy(lpBuffer, &p, sizeof p);
        return static_cast<int>(text->size());
    }

    size_t n = text->size();
    if (n > static_cast<size_t>(cchBufferMax) - 1)
        n = static_cast<size_t>(cchBufferMax) - 1;
    text->copy(lpBuffer, n);
    lpBuffer[n] = L'\0';
    return static_cast<int>(n);
}
