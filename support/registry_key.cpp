#include "support/registry_key.h"

#include "support/registry_value.h"

namespace zeph {

registry_key::registry_key(HKEY handle) noexcept
    : handle(handle)
{
}

registry_key::registry_key(const registry_key& other)
    : handle(other.handle)
{
    if (handle != nullptr) {
        // The first copy starts the count at 1 for the source, then every
        // copy adds itself.
        if (other.shared_count == nullptr)
            other.shared_count = new int32_t(1);
        ++*other.shared_count;
        shared_count = other.shared_count;
    }
}

registry_key::~registry_key()
{
    release();
}

registry_key registry_key::open(const std::wstring& subkey, REGSAM access, LONG* error) const
{
    HKEY opened = nullptr;
    const LSTATUS result = RegOpenKeyExW(handle, subkey.c_str(), 0, access, &opened);
    if (error != nullptr)
        *error = result;
    // Never trust the handle of a failed call.
    return registry_key(result == ERROR_SUCCESS ? opened : nullptr);
}

registry_value registry_key::value(const std::wstring& name)
{
    return registry_value(*this, name);
}

void registry_key::release() noexcept
{
    if (handle != nullptr) {
        if (shared_count == nullptr) {
            RegCloseKey(handle);
        } else if (--*shared_count == 0) {
            delete shared_count;
            RegCloseKey(handle);
        }
    }
    handle = nullptr;
    // The count now belongs to the remaining holders (or is gone).
    shared_count = nullptr;
}

} // namespace zeph
