// Where the registry tests put their keys and values. On Linux an in-memory
// store stands behind HKEY_CLASSES_ROOT; on Windows the same tests write real
// keys under HKEY_CURRENT_USER\Software\Classes, which HKEY_CLASSES_ROOT
// merges, and remove them afterwards. Tests that need something only one of
// them can do ask first and skip otherwise.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace zembra_test {

class registry_fixture {
public:
    virtual ~registry_fixture() = default;

    // The root that the tests open below (HKEY_CLASSES_ROOT).
    virtual HKEY root() const = 0;
    // Unique to this run; every key the tests create starts with a name made
    // from it, so nothing collides with real associations.
    virtual std::wstring unique() const = 0;

    // Paths are backslash-separated below root(); every level is created.
    virtual void create_key(const std::wstring& path) = 0;
    virtual void set_raw(const std::wstring& path, const std::wstring& name, DWORD type,
                         const std::vector<BYTE>& data) = 0;
    virtual void delete_value(const std::wstring& path, const std::wstring& name) = 0;

    // Key opens and closes as the store counts them (predefined roots
    // excluded), when the store can count.
    virtual bool can_count() const = 0;
    virtual unsigned long opens() const = 0;
    virtual unsigned long closes() const = 0;
    // RegCloseKey calls on root(), when they can be counted.
    virtual bool can_count_root_closes() const = 0;
    virtual unsigned long root_closes() const = 0;

    // Replaces a value right after the next query of it, so that a reader's
    // second query sees other data than its first.
    virtual bool can_change_between_queries() const = 0;
    virtual void change_after_next_query(const std::wstring& path, const std::wstring& name, DWORD type,
                                         const std::vector<BYTE>& data) = 0;
};

std::unique_ptr<registry_fixture> make_registry_fixture();

// Raw registry data written independently of the code under test.
inline std::vector<BYTE> utf16le(const std::wstring& text, int terminators = 1)
{
    std::vector<BYTE> bytes;
    auto put = [&bytes](unsigned long unit) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>((unit >> 8) & 0xFF));
    };
    for (wchar_t ch : text) {
        unsigned long c = static_cast<unsigned long>(ch);
        if (c > 0xFFFF) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    for (int i = 0; i < terminators; ++i)
        put(0);
    return bytes;
}

inline std::vector<BYTE> dword_bytes(DWORD value)
{
    return {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>((value >> 8) & 0xFF),
            static_cast<BYTE>((value >> 16) & 0xFF), static_cast<BYTE>((value >> 24) & 0xFF)};
}

} // namespace zembra_test
