// LoadStringW over the table registered with win32::register_string_table.

#include "string_resources.h"
#include "translation.h"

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
    // The same texts in the user's language, made on first use (the
    // language does not change while the program runs).
    std::unordered_map<UINT, const std::wstring*> translated;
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
        t.translated.erase(entries[i].id);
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
        if (auto done = t.translated.find(uID); done != t.translated.end()) {
            text = done->second;
        } else if (auto it = t.by_id.find(uID); it != t.by_id.end()) {
            const std::wstring* english = it->second;
            guard.unlock();
            std::wstring local = win32::translate(english->c_str());
            std::unique_lock writer(t.lock);
            if (auto again = t.by_id.find(uID); again != t.by_id.end()) {
                if (again->second == english && local != *english) {
                    t.texts.push_back(std::move(local));
                    text = t.translated[uID] = &t.texts.back();
                } else {
                    text = t.translated[uID] = again->second;
                }
            }
        }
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
