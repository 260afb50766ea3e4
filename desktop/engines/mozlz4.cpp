/*
 * Turns the bytes of a compressed file into text: the magic is checked first, then the claimed
 * size, and only then does LZ4 fill a buffer of exactly that size.
 */
#include "desktop/engines/mozlz4.h"
#include "desktop/translate.h"

#include <lz4.h>

#include <cstdint>
#include <cstring>

namespace desktop::engines {
namespace {

constexpr char magic[8] = {'m', 'o', 'z', 'L', 'z', '4', '0', '\0'};
// Far more than a list of engines takes; a size beyond it is damage.
constexpr std::uint32_t largest_text = 64u << 20;

} // namespace

bool decode_mozlz4(const std::string& bytes, std::string& text, std::string& reason)
{
    if (bytes.size() < sizeof magic + 4 || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
        reason = translate(N_("it is not a Firefox compressed file"));
        return false;
    }
    // Read as unsigned, since a plain char of 0x80 or more could be sign-extended and spoil the
    // sum. The bytes 00 01 00 00 give 256.
    const auto* size_bytes = reinterpret_cast<const unsigned char*>(bytes.data() + sizeof magic);
    const std::uint32_t size =
        size_bytes[0] | size_bytes[1] << 8 | size_bytes[2] << 16 | static_cast<std::uint32_t>(size_bytes[3]) << 24;
    if (size > largest_text) {
        reason = translate(N_("it is damaged (it claims an impossible size)"));
        return false;
    }
    text.assign(size, '\0');
    const int block = static_cast<int>(bytes.size() - sizeof magic - 4);
    const int made = LZ4_decompress_safe(bytes.data() + sizeof magic + 4, text.data(), block, static_cast<int>(size));
    // Fewer bytes than claimed count as damage too, so text is never half filled.
    if (made < 0 || static_cast<std::uint32_t>(made) != size) {
        text.clear();
        reason = translate(N_("it is damaged or cut short"));
        return false;
    }
    return true;
}

} // namespace desktop::engines
