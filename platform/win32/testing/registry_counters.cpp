#include "platform/win32/testing/registry_counters.h"

#include "platform/win32/registry_store.h"

#include <map>
#include <mutex>

namespace win32 {

namespace {

class counters final : public registry_observer {
public:
    void key_opened() override
    {
        std::lock_guard lock(m_mutex);
        ++m_open;
    }
    void key_closed() override
    {
        std::lock_guard lock(m_mutex);
        --m_open;
    }
    void root_closed(HKEY root) override
    {
        std::lock_guard lock(m_mutex);
        ++m_root_closes[root];
    }

    unsigned long open() const
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    unsigned long root_closes(HKEY root) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_root_closes.find(root);
        return it == m_root_closes.end() ? 0 : it->second;
    }

private:
    mutable std::mutex m_mutex;
    unsigned long m_open = 0;
    std::map<HKEY, unsigned long> m_root_closes;
};

counters& the_counters()
{
    // Never destroyed: the registry calls may still run while static
    // objects go away.
    static counters* const c = [] {
        auto* made = new counters;
        observe_registry(made);
        return made;
    }();
    return *c;
}

// In place before main rather than at the first question, so that a handle
// opened before anyone asked is counted when it is closed.
[[maybe_unused]] const bool counting_from_the_start = (the_counters(), true);

} // namespace

unsigned long registry_root_close_count(HKEY root)
{
    return the_counters().root_closes(root);
}

unsigned long registry_open_handle_count()
{
    return the_counters().open();
}

} // namespace win32
