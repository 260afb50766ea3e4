#ifdef _WIN32

#include "registry_fixture.h"

#include <windows.h>

#include <set>
#include <stdexcept>
#include <string>

namespace zembra_test {

namespace {

std::string failure(const char* what, LONG code)
{
    return std::string("registry fixture: ") + what + " failed with code " + std::to_string(code);
}

// The first level of a backslash-separated path: the key that is deleted, with
// everything below it, when the fixture goes.
std::wstring top_level(const std::wstring& path)
{
    return path.substr(0, path.find(L'\\'));
}

// Real keys in the real registry. They are written where HKEY_CLASSES_ROOT
// shows them: the per-user classes (HKEY_CURRENT_USER\Software\Classes),
// which Windows merges into the root. Wine does not merge the per-user classes
// and shows only the machine's (HKEY_LOCAL_MACHINE\Software\Classes), so
// there the keys go to the machine's classes. Each fixture removes every key
// it created; the names all start with unique(), so no real association is
// touched.
class windows_fixture final : public registry_fixture {
public:
    windows_fixture()
    {
        const std::wstring probe = unique() + L"probe";
        for (HKEY base : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            HKEY classes = nullptr;
            if (RegCreateKeyExW(base, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classes,
                                nullptr) != ERROR_SUCCESS)
                continue;
            HKEY written = nullptr;
            if (RegCreateKeyExW(classes, probe.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &written,
                                nullptr) == ERROR_SUCCESS) {
                RegCloseKey(written);
                HKEY seen = nullptr;
                const bool visible = RegOpenKeyExW(HKEY_CLASSES_ROOT, probe.c_str(), 0, KEY_READ, &seen) ==
                                     ERROR_SUCCESS;
                if (seen)
                    RegCloseKey(seen);
                RegDeleteTreeW(classes, probe.c_str());
                if (visible) {
                    m_classes = classes;
                    return;
                }
            }
            RegCloseKey(classes);
        }
        throw std::runtime_error("registry fixture: no writable classes key that HKEY_CLASSES_ROOT shows");
    }

    ~windows_fixture() override
    {
        for (const std::wstring& top : m_created)
            RegDeleteTreeW(m_classes, top.c_str());
        RegCloseKey(m_classes);
    }

    windows_fixture(const windows_fixture&) = delete;
    windows_fixture& operator=(const windows_fixture&) = delete;

    HKEY root() const override { return HKEY_CLASSES_ROOT; }
    std::wstring unique() const override { return L"zembratest" + std::to_wstring(GetCurrentProcessId()); }

    void create_key(const std::wstring& path) override { RegCloseKey(create(path)); }

    void set_raw(const std::wstring& path, const std::wstring& name, DWORD type,
                 const std::vector<BYTE>& data) override
    {
        HKEY key = create(path);
        // Wine looks at the unit just past string data and, when it is a
        // null, stores it too as a terminator. Non-null padding there keeps
        // the stored size exactly the given one; the padding itself is not
        // passed as data.
        std::vector<BYTE> padded(data);
        padded.insert(padded.end(), {0xFF, 0xFF, 0xFF, 0xFF});
        const LONG r = RegSetValueExW(key, name.c_str(), 0, type, padded.data(), static_cast<DWORD>(data.size()));
        RegCloseKey(key);
        if (r != ERROR_SUCCESS)
            throw std::runtime_error(failure("RegSetValueExW", r));
    }

    void delete_value(const std::wstring& path, const std::wstring& name) override
    {
        own_top_level(path);
        HKEY key = nullptr;
        LONG r = RegOpenKeyExW(m_classes, path.c_str(), 0, KEY_SET_VALUE, &key);
        if (r != ERROR_SUCCESS)
            throw std::runtime_error(failure("RegOpenKeyExW", r));
        r = RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
        if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND)
            throw std::runtime_error(failure("RegDeleteValueW", r));
    }

    // The real registry counts nothing for us, and cannot be made to change a
    // value between two queries of one reader.
    bool can_count() const override { return false; }
    unsigned long opens() const override { return 0; }
    unsigned long closes() const override { return 0; }
    bool can_count_root_closes() const override { return false; }
    unsigned long root_closes() const override { return 0; }
    bool can_change_between_queries() const override { return false; }
    void change_after_next_query(const std::wstring&, const std::wstring&, DWORD, const std::vector<BYTE>&) override
    {
        throw std::logic_error("registry fixture: the real registry cannot change a value between two queries");
    }

private:
    // Everything below a created key is deleted afterwards, and values are
    // deleted on request: a key not named after this run could be a real
    // association of the user's, so it is refused.
    std::wstring own_top_level(const std::wstring& path) const
    {
        std::wstring top = top_level(path);
        if (top.find(unique()) == std::wstring::npos)
            throw std::logic_error("registry fixture: test keys must be named after unique()");
        return top;
    }

    HKEY create(const std::wstring& path)
    {
        m_created.insert(own_top_level(path));
        HKEY key = nullptr;
        const LONG r = RegCreateKeyExW(m_classes, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                       nullptr);
        if (r != ERROR_SUCCESS)
            throw std::runtime_error(failure("RegCreateKeyExW", r));
        return key;
    }

    HKEY m_classes = nullptr;
    std::set<std::wstring> m_created;
};

} // namespace

std::unique_ptr<registry_fixture> make_registry_fixture()
{
    return std::make_unique<windows_fixture>();
}

} // namespace zembra_test

#endif
