// Search address templates as the browsers keep them, turned into the one
// form the page holds: an absolute address with {searchTerms} where the
// phrase goes. What Zembra cannot honour is refused with the reason.
#pragma once

#include <string>

namespace desktop::engines {

struct template_result {
    std::string url; // the address, when usable
    std::string reason; // else why not, in the user's language
    bool usable() const { return reason.empty(); }
};

// An OpenSearch-style template ({searchTerms}, {inputEncoding}, optional
// {name?}, Chromium's {google:...}). The charset is the engine's own (empty
// means UTF-8).
template_result resolve_template(const std::string& url, const std::string& charset = "");

// A Firefox keyword bookmark's address: %s is the phrase escaped; %S (the
// phrase as typed) cannot be honoured.
template_result resolve_keyword_bookmark(const std::string& url);

// A KDE web shortcut's Query: \{@} is the phrase; the numbered and named
// parts (\{0}, \{1}, \{name}) cannot be honoured.
template_result resolve_kde_query(const std::string& query, const std::string& charset);

// An engine's suggestions address as a browser keeps it, in the page's form
// when it is a usable http or https template; empty otherwise (an engine
// without suggestions is as good as one).
std::string suggest_address(const std::string& url, const std::string& charset = "");

// Whether the charset is UTF-8 (or empty, which means it).
bool is_utf8_charset(const std::string& charset);

// The host of an absolute address, lower case; empty without one.
std::string address_host(const std::string& url);

} // namespace desktop::engines
