// Whole-file reading and writing for tests that check what a program stored.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zembra_test {

// The whole file, or nothing when it cannot be opened.
inline std::optional<std::string> read_file_if_there(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The whole file; empty when it cannot be opened.
inline std::string read_file(const std::filesystem::path& p)
{
    return read_file_if_there(p).value_or("");
}

// Creates the folders on the way; with a mode, the file gets exactly it.
inline void write_file(const std::filesystem::path& p, const std::string& bytes,
                       std::optional<std::filesystem::perms> mode = std::nullopt)
{
    std::filesystem::create_directories(p.parent_path());
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    if (mode)
        std::filesystem::permissions(p, *mode);
}

} // namespace zembra_test
