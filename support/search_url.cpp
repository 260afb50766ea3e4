/*
 * Builds the address a search opens, names the host of an address, and picks the part of a typed
 * text that may go out for suggestions. The public functions keep no state and do not call one
 * another. Host and phrase work share a blank test and a case folding that touch ASCII characters
 * only, so results do not depend on the locale. In the phrase work, a word is tested first as a
 * finished keyword or bang, then as the beginning of one.
 */
#include "search_url.h"

#include <algorithm>
#include <utility>

namespace zeph {

std::wstring search_url(const std::wstring& engine_url, const std::wstring& escaped_phrase)
{
    const std::wstring slot = search_terms_slot;
    std::wstring::size_type at = engine_url.find(slot);
    if (at == std::wstring::npos)
        return engine_url + escaped_phrase;
    std::wstring url;
    std::wstring::size_type from = 0;
    // The phrase is never searched again: a phrase that reads like the
    // placeholder stays as it is.
    for (; at != std::wstring::npos; at = engine_url.find(slot, from)) {
        url.append(engine_url, from, at - from);
        url += escaped_phrase;
        // Continues after the placeholder in the engine's address, not in the result. For
        // "e?q={searchTerms}&x", at is 4 and from becomes 17, leaving "&x" for the final append.
        from = at + slot.size();
    }
    url.append(engine_url, from, std::wstring::npos);
    return url;
}

} // namespace zeph

namespace zeph {

namespace {

wchar_t fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring folded(std::wstring text)
{
    for (wchar_t& c : text)
        c = fold(c);
    return text;
}

bool blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f' || c == L'\v'; }

bool is_keyword(const std::wstring& word, const std::vector<std::wstring>& keywords)
{
    const std::wstring wanted = folded(word);
    for (const std::wstring& keyword : keywords)
        if (!keyword.empty() && folded(keyword) == wanted)
            return true;
    return false;
}

bool is_bang(const std::wstring& word, const std::vector<std::wstring>& keywords)
{
    // A lone "!" names no keyword; the check also keeps both substr results non-empty.
    if (word.size() < 2)
        return false;
    if (word.front() == L'!')
        return is_keyword(word.substr(1), keywords);
    return word.back() == L'!' && is_keyword(word.substr(0, word.size() - 1), keywords);
}

// A word that typing on may make a keyword or bang: the start of one.
bool may_become_switch(const std::wstring& word, const std::vector<std::wstring>& keywords)
{
    const std::wstring stem = folded(!word.empty() && word.front() == L'!' ? word.substr(1) : word);
    for (const std::wstring& keyword : keywords) {
        const std::wstring k = folded(keyword);
        if (!k.empty() && k.compare(0, stem.size(), stem) == 0 && stem.size() <= k.size())
            return true;
    }
    // The stem is empty for a lone "!", which could still grow into any bang. A complete trailing
    // bang such as "w!" matches no prefix above, so it is tested here.
    return stem.empty() || is_bang(word, keywords);
}

} // namespace

std::wstring address_host(const std::wstring& url)
{
    const std::wstring lower = folded(url);
    std::size_t at;
    if (lower.compare(0, 7, L"http://") == 0)
        at = 7;
    else if (lower.compare(0, 8, L"https://") == 0)
        at = 8;
    else
        return {};
    // With no path, query or fragment the search gives npos, which min turns into the end of the
    // text.
    const std::size_t end = std::min(lower.find_first_of(L"/?#", at), lower.size());
    std::wstring authority = lower.substr(at, end - at);
    if (authority.find(L'@') != std::wstring::npos)
        return {};
    std::wstring host;
    if (!authority.empty() && authority.front() == L'[') {
        // Colons inside the brackets belong to the host, so the closing bracket ends it:
        // "[::1]:8080" gives "::1".
        const std::size_t close = authority.find(L']');
        if (close == std::wstring::npos)
            return {};
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(L':'));
    }
    for (wchar_t c : host)
        if (blank(c) || c < 0x20 || c == L'\\' || c == L'%')
            return {};
    // "example.com." and "example.com" give the same answer; a host of dots alone becomes empty.
    while (!host.empty() && host.back() == L'.')
        host.pop_back();
    return host;
}

// Narrows a range of words, first up to but excluding last, from both ends. With keywords "w" and
// "g", "w cats !g" starts as 0 to 3, becomes 1 to 2 and gives "cats".
std::wstring phrase_to_suggest(const std::wstring& text, const std::vector<std::wstring>& keywords)
{
    // The words, as spans of the text.
    std::vector<std::pair<std::size_t, std::size_t>> words;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && blank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i]))
            ++i;
        if (i > start)
            words.emplace_back(start, i);
    }
    if (words.empty())
        return {};
    auto word = [&](std::size_t n) { return text.substr(words[n].first, words[n].second - words[n].first); };
    const bool ended = blank(text.back()); // the last word is whole
    std::size_t first = 0, last = words.size();
    // A keyword or bang at the start, once a blank follows it, chooses the
    // engine: it is not searched.
    if ((words.size() > 1 || ended) && (is_keyword(word(0), keywords) || is_bang(word(0), keywords)))
        first = 1;
    // A bang at the end, or one still being typed there.
    if (last > first) {
        const std::wstring end_word = word(last - 1);
        // A lone unfinished word is withheld only if no switch was taken before it: with keyword
        // "wiki", "wi" gives nothing, but "wiki wi" gives "wi".
        const bool alone = last - first == 1;
        if (is_bang(end_word, keywords) || (!ended && end_word.front() == L'!' && may_become_switch(end_word, keywords)))
            --last;
        else if (alone && !ended && first == 0 && may_become_switch(end_word, keywords))
            --last;
    }
    if (last <= first)
        return {};
    // Cuts from the original text, so blanks between the kept words stay as typed.
    return text.substr(words[first].first, words[last - 1].second - words[first].first);
}

} // namespace zeph
