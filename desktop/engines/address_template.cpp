/*
 * Turns search addresses written in three notations (braces, a bookmark's %s, KDE's \{@}) into one
 * form, a web address where {searchTerms} marks the phrase. Each resolver copies its input piece
 * by piece, swaps the placeholders and passes the result through finish(); what it can't express
 * it refuses, with an empty address and a translated reason. The host lookup and the suggestion
 * address build on that common form. Nothing is kept between calls.
 */
#include "desktop/engines/address_template.h"
#include "desktop/glib_ptr.h"
#include "desktop/translate.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace desktop::engines {
namespace {

// Also a placeholder resolve_template() accepts, so an address already in the common form passes
// through it unchanged.
constexpr std::string_view slot = "{searchTerms}";

// Chromium's placeholders that it fills with nothing for a search typed
// into its address bar on the desktop, and its Google base address.
constexpr std::array<std::string_view, 10> google_empty = {
    "google:RLZ",
    "google:originalQueryForSuggestion",
    "google:assistedQueryStats",
    "google:searchFieldtrialParameter",
    "google:iOSSearchLanguage",
    "google:prefetchSource",
    "google:contextualSearchVersion",
    "google:inputType",
    "google:omniboxFocusType",
    "google:pathWildcard",
};

// GLib gives null for text without a valid scheme, such as a relative path, which counts as no web
// address. Case doesn't matter: "HTTPS:" passes.
bool is_web_scheme(const std::string& url)
{
    const gchar_ptr scheme(g_uri_parse_scheme(url.c_str()));
    return scheme && (g_ascii_strcasecmp(scheme.get(), "https") == 0 || g_ascii_strcasecmp(scheme.get(), "http") == 0);
}

// The finished address, checked for what the page needs of it.
template_result finish(std::string url)
{
    // Checked on the result, not the input: "{google:baseURL}search?q={searchTerms}" has a scheme
    // only once its base is filled in.
    if (!is_web_scheme(url))
        return {"", translate(N_("its address is not a web address"))};
    if (url.find(slot) == std::string::npos)
        return {"", translate(N_("its address has no place for the search phrase"))};
    return {std::move(url), ""};
}

} // namespace

// An empty charset means none was named and counts as UTF-8.
bool is_utf8_charset(const std::string& charset)
{
    return charset.empty() || g_ascii_strcasecmp(charset.c_str(), "utf-8") == 0 ||
           g_ascii_strcasecmp(charset.c_str(), "utf8") == 0;
}

template_result resolve_template(const std::string& url, const std::string& charset)
{
    if (!is_utf8_charset(charset))
        return {"", translate_format(N_("it sends the phrase in the character set %s, not in UTF-8"), {charset})};
    std::string out;
    for (std::size_t i = 0; i < url.size();) {
        const std::size_t open = url.find('{', i);
        const std::size_t close = open == std::string::npos ? open : url.find('}', open);
        // Without a closing brace the rest is plain text and is copied as it stands; this also
        // ends the loop after the last placeholder.
        if (close == std::string::npos) {
            out.append(url, i, std::string::npos);
            break;
        }
        out.append(url, i, open - i);
        const std::string name = url.substr(open + 1, close - open - 1);
        if (name == "searchTerms")
            out += slot;
        else if (name == "inputEncoding" || name == "outputEncoding")
            out += "UTF-8";
        else if (name == "language")
            out += "*"; // OpenSearch's "any language"
        else if (name == "google:baseURL")
            out += "https://www.google.com/";
        else if (!name.empty() && name.back() == '?')
            ; // an optional parameter left out
        else if (std::find(google_empty.begin(), google_empty.end(), name) == google_empty.end())
            return {"", translate_format(N_("its address needs {%s}, which only the browser can fill in"), {name})};
        // Continues in the input behind the brace, so inserted text is never scanned for
        // placeholders itself.
        i = close + 1;
    }
    return finish(std::move(out));
}

template_result resolve_keyword_bookmark(const std::string& url)
{
    // Tested before the copy, since one %S anywhere refuses the whole address, even beside a %s.
    if (url.find("%S") != std::string::npos)
        return {"", translate(N_("it wants the phrase as typed, unescaped"))};
    std::string out;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url.compare(i, 2, "%s") == 0) {
            out += slot;
            // Skips the "s"; other escapes, such as %20, are copied unchanged.
            ++i;
        } else {
            out += url[i];
        }
    }
    return finish(std::move(out));
}

template_result resolve_kde_query(const std::string& query, const std::string& charset)
{
    if (!is_utf8_charset(charset))
        return {"", translate_format(N_("it sends the phrase in the character set %s, not in UTF-8"), {charset})};
    std::string out;
    for (std::size_t i = 0; i < query.size(); ++i) {
        if (query.compare(i, 2, "\\{") != 0) {
            out += query[i];
            continue;
        }
        const std::size_t close = query.find('}', i);
        // An unclosed \{ gets an empty name and is refused below, so close is a real position when
        // the loop jumps to it.
        const std::string name = close == std::string::npos ? "" : query.substr(i + 2, close - i - 2);
        // \{@} and \{0} are the whole phrase; the others are words of it.
        if (name != "@" && name != "0")
            return {"", translate_format(N_("its address needs \\{%s}, a part of the phrase"), {name})};
        out += slot;
        i = close;
    }
    return finish(std::move(out));
}

std::string address_host(const std::string& url)
{
    std::string plain = url;
    for (std::size_t at; (at = plain.find(slot)) != std::string::npos;)
        plain.replace(at, slot.size(), "x");
    GUri* uri = g_uri_parse(plain.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
    if (!uri)
        return "";
    const char* host = g_uri_get_host(uri);
    std::string lower;
    if (host) {
        const gchar_ptr down(g_ascii_strdown(host, -1));
        lower = down.get();
    }
    g_uri_unref(uri);
    return lower;
}

std::string suggest_address(const std::string& url, const std::string& charset)
{
    if (url.empty())
        return {};
    const template_result resolved = resolve_template(url, charset);
    const std::string& found = resolved.url;
    // Stricter than is_web_scheme(): the prefix must be in lower case and include the slashes,
    // otherwise the result is empty.
    const bool web = found.compare(0, 7, "http://") == 0 || found.compare(0, 8, "https://") == 0;
    return resolved.usable() && web ? found : std::string();
}

} // namespace desktop::engines
