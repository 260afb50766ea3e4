// A failure found at run time.
#pragma once

#include "support/texception.h"

namespace zeph {

class truntime_error : public texception {
public:
    explicit truntime_error(const std::wstring& message) noexcept;
    truntime_error(const truntime_error& other) noexcept;
    ~truntime_error() override;
};

} // namespace zeph
