// Firefox's compressed JSON files (search.json.mozlz4): the magic
// "mozLz40\0", the decompressed size as 32 bits little-endian, then one LZ4
// block.
#pragma once

#include <string>

namespace desktop::engines {

// The decompressed text, or false with the reason (in the user's language).
bool decode_mozlz4(const std::string& bytes, std::string& text, std::string& reason);

} // namespace desktop::engines
