// The pages of the engines' dialogs (Manage Engines, Import Engines): made
// from the user's page and what the browsers have, shown in the dialog's web
// view, and what the person chose there written into the user's page. The
// pages carry their data as JSON and draw it with their own script, so that
// whatever a name holds is shown as text.
#pragma once

#include "desktop/engines/found_engines.h"

#include <string>

namespace desktop::engines {

// The page of Manage Engines for the engines of the page at page_path,
// written to a private file: its path, or empty with the problem (the page
// is not in the usual form, or could not be read).
std::string make_manage_page(const std::string& page_path, std::string& problem);
// The page of Import Engines: what read_all finds (and the page at
// page_path has already), written to a private file.
std::string make_import_page(const std::string& page_path, const std::vector<engine_source>& sources,
                             std::string& problem);

// Writes what the Manage page gave back (its "result" field) into the user's
// page, made from the page at page_path. False with the text to show; the
// page is left as it was then.
bool save_managed(const std::string& page_path, const std::string& user_path, const std::string& result,
                  std::string& error);
// Adds the engines the Import page gave back.
bool save_imported(const std::string& page_path, const std::string& user_path, const std::string& result,
                   std::string& error);

} // namespace desktop::engines
