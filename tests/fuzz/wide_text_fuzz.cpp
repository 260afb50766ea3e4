// The conversions between wide text, UTF-8 and UTF-16: checked against
// GLib's, round trip, and through the registry's string values, whose UTF-16
// the support library decodes.
#include "platform/win32/registry_store.h"
#include "platform/win32/testing/memory_registry.h"
#include "platform/win32/wide_text.h"
#include "support/registry_key.h"
#include "support/registry_value.h"

#include "tests/fuzz/fuzz_input.h"

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using zembra_fuzz::is_scalar;
using zembra_fuzz::scalars_only;

// GLib reads a NUL as the end of the text, so its checks go piece by piece
// between NULs; the pieces' results are joined by NULs again.
template <class Text, class Piece>
auto piecewise(const Text& text, Piece piece)
{
    decltype(piece(text)) out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(typename Text::value_type(0), start);
        out += piece(text.substr(start, end - start));
        if (end == Text::npos)
            return out;
        out.push_back(0);
        start = end + 1;
    }
}

// Bytes as GLib makes them valid UTF-8: each byte that starts no valid
// sequence becomes U+FFFD.
std::string glib_valid_utf8(const std::string& piece)
{
    gchar* valid = g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

std::wstring glib_utf8_to_wide(const std::string& piece)
{
    glong count = 0;
    gunichar* chars = g_utf8_to_ucs4(piece.data(), static_cast<glong>(piece.size()), nullptr, &count, nullptr);
    FUZZ_CHECK(chars != nullptr);
    std::wstring out(chars, chars + count);
    g_free(chars);
    return out;
}

std::vector<std::uint16_t> units_of(const std::vector<BYTE>& utf16le)
{
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i + 1 < utf16le.size(); i += 2)
        units.push_back(static_cast<std::uint16_t>(utf16le[i] | (utf16le[i + 1] << 8)));
    return units;
}

// The UTF-16 code units of text (scalars only) as GLib writes them.
std::u16string glib_utf16(const std::wstring& scalars)
{
    const std::wstring units = piecewise(scalars, [](const std::wstring& piece) {
        glong count = 0;
        gunichar2* written = g_ucs4_to_utf16(reinterpret_cast<const gunichar*>(piece.data()),
                                             static_cast<glong>(piece.size()), nullptr, &count, nullptr);
        FUZZ_CHECK(written != nullptr);
        std::wstring units(written, written + count); // one unit per wchar_t, for piecewise
        g_free(written);
        return units;
    });
    return std::u16string(units.begin(), units.end());
}

// UTF-16 code units decoded the way registry strings are: a high surrogate
// and the low one after it are one character, a lone surrogate is U+FFFD.
std::wstring decode_units(const std::vector<std::uint16_t>& units)
{
    std::wstring out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

std::shared_ptr<win32::memory_registry> registry;

// A string value's text as the support library reads it.
std::wstring read_registry_string(const std::vector<BYTE>& data)
{
    registry->set_value(L"Fuzz", L"text", REG_SZ, data);
    zeph::registry_key root(HKEY_CURRENT_USER);
    return root.open(L"Fuzz").value(L"text").read_string();
}

void check_bytes_as_utf8(const std::string& bytes)
{
    const std::wstring wide = win32::utf8_to_wide(bytes);
    for (wchar_t c : wide)
        FUZZ_CHECK(is_scalar(c));
    const std::string valid = piecewise(bytes, glib_valid_utf8);
    FUZZ_CHECK(wide == piecewise(valid, glib_utf8_to_wide));
    // Valid UTF-8 comes back byte for byte.
    FUZZ_CHECK(win32::wide_to_utf8(wide) == valid);
}

void check_wide(const std::wstring& text)
{
    const std::wstring scalars = scalars_only(text);

    const std::string utf8 = win32::wide_to_utf8(text);
    piecewise(utf8, [](const std::string& piece) {
        FUZZ_CHECK(g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr));
        return std::string();
    });
    FUZZ_CHECK(win32::utf8_to_wide(utf8) == scalars);

    const std::vector<BYTE> utf16 = win32::wide_to_utf16le(text);
    FUZZ_CHECK(utf16.size() % 2 == 0 && utf16.size() >= 2);
    FUZZ_CHECK(utf16[utf16.size() - 2] == 0 && utf16[utf16.size() - 1] == 0);
    std::vector<BYTE> bare = win32::wide_to_utf16le(text, false);
    FUZZ_CHECK(bare.size() + 2 == utf16.size());
    FUZZ_CHECK(std::equal(bare.begin(), bare.end(), utf16.begin()));

    // GLib writes the same code units.
    const std::vector<std::uint16_t> units = units_of(bare);
    FUZZ_CHECK(std::u16string(units.begin(), units.end()) == glib_utf16(scalars));

    // Through the registry: the text comes back, U+FFFD where it was none.
    FUZZ_CHECK(read_registry_string(utf16) == scalars);
}

void check_registry_data(const std::vector<BYTE>& data)
{
    const std::wstring text = read_registry_string(data);
    for (wchar_t c : text)
        FUZZ_CHECK(is_scalar(c));
    // The last whole unit is the terminator, whatever it holds; an odd byte
    // at the end is no unit.
    std::vector<std::uint16_t> units = units_of(data);
    if (!units.empty())
        units.pop_back();
    FUZZ_CHECK(text == decode_units(units));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registry = std::make_shared<win32::memory_registry>();
    win32::install_registry_store(HKEY_CURRENT_USER, registry);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_bytes_as_utf8(std::string(reinterpret_cast<const char*>(data), size));
    check_wide(zembra_fuzz::wide_from_bytes(data, size));
    check_registry_data(std::vector<BYTE>(data, data + size));
    return 0;
}
