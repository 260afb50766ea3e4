// The program's resources as data: dialog templates and icons. The program
// registers them at start-up (before main runs InitInstance); string
// resources go through win32::register_string_table.
#pragma once

#include <windows.h>

#include <cstddef>

namespace ui {

struct dialog_item_template {
    const wchar_t* class_name; // e.g. L"Static", L"Button"
    const wchar_t* text;
    UINT id;
    DWORD style;
    DWORD ex_style;
    short x, y, cx, cy; // dialog units
};

struct dialog_template {
    UINT id;
    DWORD style;
    DWORD ex_style;
    short x, y, cx, cy; // dialog units; (cx, cy) is the client area
    const wchar_t* caption;
    const wchar_t* font_face;
    WORD point_size;
    WORD weight;
    bool italic;
    BYTE charset;
    const dialog_item_template* items;
    std::size_t item_count;
};

// The templates stay owned by the caller and must live as long as the program.
void register_dialog_templates(const dialog_template* templates, std::size_t count);
const dialog_template* find_dialog_template(UINT id);

// Icon id -> a folder of embedded (GResource) images of that icon in several
// sizes, e.g. "/org/example/icons/app"; every PNG in it is one size.
void register_icon_resource(UINT id, const char* resource_folder);

} // namespace ui
