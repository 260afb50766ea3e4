/*
 * Supplies the registry fixture for builds other than Windows. Test data is written straight into
 * an in-memory store, while the code under test reaches the same store through HKEY_CLASSES_ROOT,
 * behind which the constructor installs it. The destructor installs null for that root whichever
 * fixture is current, so fixtures must not overlap in time.
 */
#ifndef _WIN32

#include "registry_fixture.h"

#include "platform/win32/testing/memory_registry.h"
#include "platform/win32/testing/registry_counters.h"
#include "platform/win32/registry_store.h"

#include <unistd.h>

namespace zembra_test {

namespace {

// A fresh in-memory store behind HKEY_CLASSES_ROOT for each fixture; the
// desktop's own view comes back when the fixture goes.
class memory_fixture final : public registry_fixture {
public:
    // The close counter for the root lives outside the fixture and may already be above zero, so
    // its value is kept here as a baseline.
    memory_fixture()
        : m_store(std::make_shared<win32::memory_registry>())
        , m_root_closes_before(win32::registry_root_close_count(HKEY_CLASSES_ROOT))
    {
        win32::install_registry_store(HKEY_CLASSES_ROOT, m_store);
    }
    ~memory_fixture() override { win32::install_registry_store(HKEY_CLASSES_ROOT, nullptr); }

    HKEY root() const override { return HKEY_CLASSES_ROOT; }
    std::wstring unique() const override { return L"zembratest" + std::to_wstring(getpid()); }

    void create_key(const std::wstring& path) override { m_store->create_key(path); }
    void set_raw(const std::wstring& path, const std::wstring& name, DWORD type,
                 const std::vector<BYTE>& data) override
    {
        m_store->set_value(path, name, type, data);
    }
    void delete_value(const std::wstring& path, const std::wstring& name) override
    {
        m_store->delete_value(path, name);
    }

    bool can_count() const override { return true; }
    unsigned long opens() const override { return m_store->open_count(); }
    unsigned long closes() const override { return m_store->close_count(); }
    bool can_count_root_closes() const override { return true; }
    unsigned long root_closes() const override
    {
        // With 5 closes before the fixture and 8 now, this gives 3.
        return win32::registry_root_close_count(HKEY_CLASSES_ROOT) - m_root_closes_before;
    }

    bool can_change_between_queries() const override { return true; }
    void change_after_next_query(const std::wstring& path, const std::wstring& name, DWORD type,
                                 const std::vector<BYTE>& data) override
    {
        // The 1 is the number of queries to let through before the new data takes over.
        m_store->replace_after_query(path, name, 1, type, data);
    }

private:
    // The very object installed behind the root, so its open and close counts include what the
    // code under test does.
    std::shared_ptr<win32::memory_registry> m_store;
    unsigned long m_root_closes_before;
};

} // namespace

std::unique_ptr<registry_fixture> make_registry_fixture()
{
    return std::make_unique<memory_fixture>();
}

} // namespace zembra_test

#endif
