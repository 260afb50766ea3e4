// A failure identified by an HRESULT; its message is the system's text for it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "support/truntime_error.h"

namespace com {

class com_error : public zeph::truntime_error {
public:
    // The attached interface, when given, gains one reference held by this value.
    explicit com_error(HRESULT code, IUnknown* info = nullptr);
    com_error(const com_error& other) noexcept;
    ~com_error() override;

    HRESULT code() const noexcept { return m_code; }
    IUnknown* info() const noexcept { return m_info; }

private:
    IUnknown* m_info;
    HRESULT m_code;
};

} // namespace com
