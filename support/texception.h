// Root of the library's error values: a standard exception with a wide message.
#pragma once

#include <exception>
#include <string>

namespace zeph {

class texception : public std::exception {
public:
    // Never throws on account of the message: if copying it fails for lack of
    // memory, the message stays empty.
    explicit texception(const std::wstring& message) noexcept;
    texception(const texception& other) noexcept;
    ~texception() override;

    // The same fixed text for every error of the tree; the message is not
    // narrow, so it is read with message() instead.
    const char* what() const noexcept override;

    const std::wstring& message() const noexcept { return m_message; }

private:
    std::wstring m_message;
};

} // namespace zeph
