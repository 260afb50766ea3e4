// The engines' dialogs' pages (desktop/engines/engines_dialog.h) for the
// program's classes: made from a page file, and what the person chose
// written into the user's page.
#pragma once

#include <string>

namespace ui {

// The page of Manage Engines (or, with import, of Import Engines, from what
// the browsers on this computer have) for the page at page_path: the path
// of the private file it was written to, or empty with the reason (the
// page's engines are not in the usual form, or it could not be read).
std::wstring make_engines_dialog_page(const std::wstring& page_path, bool import, std::wstring& problem);
// Writes what the dialog's page gave back into the user's page, made from
// the page at page_path; false with the text to tell the user, the page as
// it was.
bool save_engines_dialog(const std::wstring& page_path, const std::wstring& user_path, bool import,
                         const std::wstring& result, std::wstring& error);
// Removes the dialog's page file.
void remove_engines_dialog_page(const std::wstring& path);

} // namespace ui
