#include <engine_dialogs.h>

#include "desktop/engines/engines_dialog.h"
#include "platform/win32/wide_text.h"

#include <glib/gstdio.h>

namespace ui {

std::wstring make_engines_dialog_page(const std::wstring& page_path, bool import, std::wstring& problem)
{
    std::string why;
    std::string made;
    if (import) {
        std::vector<desktop::engines::engine_source> sources =
            desktop::engines::read_all(desktop::engines::session_places());
        desktop::engines::add_missing_icons(sources);
        made = desktop::engines::make_import_page(win32::wide_to_utf8(page_path), sources, why);
    } else {
        made = desktop::engines::make_manage_page(win32::wide_to_utf8(page_path), why);
    }
    problem = win32::utf8_to_wide(why);
    return win32::utf8_to_wide(made);
}

bool save_engines_dialog(const std::wstring& page_path, const std::wstring& user_path, bool import,
                         const std::wstring& result, std::wstring& error)
{
    std::string why;
    const bool saved =
        import ? desktop::engines::save_imported(win32::wide_to_utf8(page_path), win32::wide_to_utf8(user_path),
                                                 win32::wide_to_utf8(result), why)
               : desktop::engines::save_managed(win32::wide_to_utf8(page_path), win32::wide_to_utf8(user_path),
                                                win32::wide_to_utf8(result), why);
    error = win32::utf8_to_wide(why);
    return saved;
}

void remove_engines_dialog_page(const std::wstring& path)
{
    if (!path.empty())
        g_unlink(win32::wide_to_utf8(path).c_str());
}

} // namespace ui
