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

#include <vector>

namespace zeph {

// The host that an address sends what it carries to, in lower case and
// without port or brackets, for naming it to the person and keeping their
// answer: only for http and https addresses, and none for one that carries
// credentials of its own ("user:secret@host"). Empty otherwise.
std::wstring address_host(const std::wstring& url);

// What of the phrase box's text may be sent for suggestions: the phrase as
// the engine would search it, without a keyword or bang at its start or a
// bang at its end (keywords as the engines' data-keyword give them, letter
// case ignored). Empty when nothing is left, or when the text is one word
// that may still become a keyword or bang as it is typed on ("w", "!w").
std::wstring phrase_to_suggest(const std::wstring& text, const std::vector<std::wstring>& keywords);

} // namespace zeph
