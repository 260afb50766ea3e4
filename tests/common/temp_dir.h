// A fresh folder of a test's own under the system's temporary folder,
// removed with everything in it when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zembra_test {

class temp_dir {
public:
    // The folder is named prefix followed by a unique suffix.
    explicit temp_dir(const std::string& prefix = "zembra-test-")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder like " + pattern);
        m_path = pattern;
    }
    ~temp_dir()
    {
        // Whatever a test left behind (read-only files included) goes too;
        // a failure here must not hide the test's own result.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Convenience for C and GLib calls.
    const char* c_str() const { return m_path.c_str(); }

private:
    std::filesystem::path m_path;
};

} // namespace zembra_test
