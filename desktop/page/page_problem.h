// What the dialog says, in plain words, when its page cannot be shown: the
// file, where the markup is wrong and how to fix the usual mistake. Texts in
// UTF-8; no GTK.
#pragma once

#include <string>

namespace desktop::page {

// For a page that did not parse: the parser's report as the web engine
// gives it ("error on line 5 at column 30: EntityRef: expecting ';'", one
// line per error). The page is XHTML, read as XML. A page nested more
// deeply than the engine reads is told as that, not as malformed markup.
std::string parse_error_text(const std::string& file, const std::string& report);

// For a page with nothing to show.
std::string empty_page_text(const std::string& file);

// The file a page path stands for: path itself, or, where path is a link
// (the default page beside the program may be one), the file at the end of
// its links, which is the one to put back when it is missing.
std::string file_behind_links(const std::string& path);

// For a page file that is not there; reinstall (may be empty) is the command
// that puts the installed default back.
std::string missing_page_text(const std::string& file, const std::string& reinstall);

// For a page whose script ran on without end, so that it was stopped.
std::string stopped_page_text(const std::string& file);

} // namespace desktop::page
