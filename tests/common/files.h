// Whole-file reading and writing for tests that check what a program stored.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zembra_test {

inline std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the folders on the way.
inline void write_file(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace zembra_test
