// The set of live objects behind one kind of handle. Handles are the objects'
// addresses; a table tells a live handle from a stale or foreign one, so
// that every call can refuse the latter as the system does.
#pragma once

#include <set>

namespace ui {

template <class T>
class handle_table {
public:
    void add(T* object) { m_live.insert(object); }
    // False when the object was not live.
    bool remove(T* object) { return m_live.erase(object) != 0; }
    // The object behind the handle, or null unless it is live.
    T* find(const void* handle) const
    {
        auto* object = static_cast<T*>(const_cast<void*>(handle));
        return object && m_live.count(object) ? object : nullptr;
    }
    auto begin() const { return m_live.begin(); }
    auto end() const { return m_live.end(); }

private:
    std::set<T*> m_live;
};

} // namespace ui
