// A read-only registry key whose handle any number of copies may share; the
// last holder to let go closes it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace zeph {

class registry_value;

class registry_key {
public:
    // Takes ownership of the handle (a predefined root included: releasing
    // the wrapper calls RegCloseKey on it).
    explicit registry_key(HKEY handle = nullptr) noexcept;
    registry_key(const registry_key& other);
    registry_key& operator=(const registry_key&) = delete;
    ~registry_key();

    // Never throws: a failed open gives an empty key. The store's result code
    // goes to *error when a place is given.
    registry_key open(const std::wstring& subkey, REGSAM access = KEY_READ, LONG* error = nullptr) const;

    // A value under this key; the empty name is the key's default value.
    registry_value value(const std::wstring& name);

    void release() noexcept;

    HKEY handle = nullptr;
    // Number of live holders, made by the first copy and shared from then on.
    // Mutable because copying a sole holder attaches the new count to the
    // source as well.
    mutable int32_t* shared_count = nullptr;
};

} // namespace zeph
