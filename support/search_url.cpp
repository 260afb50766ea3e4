#include "search_url.h"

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
        from = at + slot.size();
    }
    url.append(engine_url, from, std::wstring::npos);
    return url;
}

} // namespace zeph
