/*
 * Builds and copies an error value from an HRESULT. The system's text is looked up first and
 * handed to the base class, while each object holds its own reference on the attached interface
 * until its destructor.
 */
#include "support/com_error.h"

#include "support/system_error.h"

namespace com {

namespace {

// Building the message must not stop the error from being built.
std::wstring message_for(HRESULT code) noexcept
{
    try {
        return zeph::system_error_text(static_cast<DWORD>(code));
    } catch (...) {
        return std::wstring();
    }
}

} // namespace

com_error::com_error(HRESULT code, IUnknown* info)
    : zeph::truntime_error(message_for(code))
    , m_info(info)
    , m_code(code)
{
    if (m_info != nullptr)
        m_info->AddRef();
}

com_error::com_error(const com_error& other) noexcept
    : zeph::truntime_error(other)
    , m_info(other.m_info)
    , m_code(other.m_code)
{
    // Without this, the destructors of copy and source would release one reference twice.
    if (m_info != nullptr)
        m_info->AddRef();
}

com_error::~com_error()
{
    if (m_info != nullptr) {
        m_info->Release();
        m_info = nullptr;
    }
}

} // namespace com
