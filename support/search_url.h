// The address a search opens: an engine's address and the escaped phrase.
#pragma once

#include <string>

namespace zeph {

// The placeholder an engine's address may hold for the phrase (OpenSearch's).
inline constexpr const wchar_t* search_terms_slot = L"{searchTerms}";

// With the placeholder in the engine's address, the escaped phrase takes
// its place, every occurrence of it, and nothing is appended; without it
// the address is a prefix and the phrase follows it. The address is used
// as it is given: not escaped, not trimmed, not tested for being a URL.
std::wstring search_url(const std::wstring& engine_url, const std::wstring& escaped_phrase);

} // namespace zeph
