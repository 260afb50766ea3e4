#include "support/texception.h"

namespace zeph {

texception::texception(const std::wstring& message) noexcept
{
    try {
        m_message = message;
    } catch (...) {
        // An error must be constructible even when memory is short; it then
        // carries no message.
    }
}

texception::texception(const texception& other) noexcept
    : std::exception(other)
{
    try {
        m_message = other.m_message;
    } catch (...) {
        // As in construction: a copy without its message rather than none.
    }
}

texception::~texception() = default;

const char* texception::what() const noexcept
{
    return "zeph::texception";
}

} // namespace zeph
