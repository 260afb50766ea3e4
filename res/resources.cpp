// The program's resources as data: the search dialog's template, the string
// table and the application icon (whose images the build embeds; they
// register themselves when the program starts).
#include "resource.h"

#include <platform/win32/string_resources.h>
#include <ui_resources.h>
#include <winuser.h>

#include <iterator>

namespace {

const ui::dialog_template dialog_templates[] = {
    {
        IDD_SEARCH_DIALOG,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_FIXEDSYS, // 0x80CC0048
        0,
        0, 0, 286, 103,
        L"Zembra",
        L"MS Shell Dlg", 8, 400, false, 1,
        nullptr, 0,
    },
};

const win32::string_resource string_table[] = {
    {0xE000, L"Zembra"}, // the application title
    {IDS_ABOUTBOX, L"&About..."},
};

struct registration {
    registration()
    {
        static_assert((WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_FIXEDSYS) == 0x80CC0048);
        ui::register_dialog_templates(dialog_templates, std::size(dialog_templates));
        win32::register_string_table(string_table, std::size(string_table));
        ui::register_icon_resource(IDR_MAINFRAME, "/org/varnholt/zembra/icons/128");
    }
} registered;

} // namespace
