// A named value under a registry key, which keeps the key's handle open for
// as long as it lives.
#pragma once

#include "support/registry_key.h"

#include <string>

namespace zeph {

class registry_value {
public:
    registry_value(const registry_value& other) = default;
    registry_value& operator=(const registry_value&) = delete;
    ~registry_value() = default;

    // True when the store reports the value present, whatever its type.
    bool exists() const noexcept;

    // The text of a REG_SZ or REG_EXPAND_SZ value (not expanded). Throws
    // com::com_error for a failed query or any other type.
    std::wstring read_string() const;

    registry_key key;
    std::wstring name;

private:
    friend class registry_key;
    registry_value(const registry_key& key, const std::wstring& name);
};

} // namespace zeph
