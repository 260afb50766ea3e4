/*
 * Defines the members of an error type that leaves keeping its message to texception.
 */
#include "support/truntime_error.h"

namespace zeph {

truntime_error::truntime_error(const std::wstring& message) noexcept
    : texception(message)
{
}

truntime_error::truntime_error(const truntime_error& other) noexcept = default;

truntime_error::~truntime_error() = default;

} // namespace zeph
