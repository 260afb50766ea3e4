// zembra --import-engines [FILE] [--json]: every engine found that is not
// in the page yet goes into the user's own page, and what was added and
// skipped is told per source.
#pragma once

#include "desktop/engines/found_engines.h"

#include <string>

namespace desktop::engines {

struct page_paths {
    std::string own; // the user's page, which may not exist yet
    std::string fallback; // the default page, copied when there is none
};

// The pages as the program finds them: Zembra.xml in the "Varnholt
// Software" configuration folder, and the one beside the program.
page_paths session_page_paths();

// The exit status: 0 when the page is as asked (whether or not anything was
// new), 1 when the page could not be read or written or FILE not read.
int import_command(const std::string& file, bool json, const page_paths& pages, const search_places& places);

} // namespace desktop::engines
