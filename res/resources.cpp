// The program's resources as data: the dialog templates, the string
// table and the application icon (whose images the build embeds; they
// register themselves when the program starts).
#include "resource.h"

#include <platform/win32/string_resources.h>
#include <platform/win32/translation.h>
#include <commctrl.h>
#include <ui_resources.h>
#include <winuser.h>

#include <iterator>

namespace {

// The last four numbers of an item are its left, top, width and height in dialog units: the OK
// button starts at 188 and is 50 wide, so it ends at 238 and leaves a margin of 7 in the 245 wide
// box. The first item's text is not a string but the icon's number packed into a pointer by
// MAKEINTRESOURCEW, so it must not be read as characters or marked with N_. The IDC_LINK line has
// an id of its own, which lets code address it apart from the IDC_STATIC items.
const ui::dialog_item_template about_items[] = {
    {L"Static", MAKEINTRESOURCEW(IDR_MAINFRAME), static_cast<UINT>(IDC_STATIC), WS_CHILD | WS_VISIBLE | SS_ICON, 0,
     11, 17, 20, 20},
    {L"Static", N_(L"Zembra Version 1.0"), static_cast<UINT>(IDC_STATIC),
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX | SS_LEFT, 0, 40, 10, 119, 8},
    {L"Static", N_(L"\u00A9 2026 Varnholt Software"), IDC_LINK, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0, 40, 25, 138,
     8},
    {L"Button", N_(L"OK"), IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 188, 7, 50, 16},
};

// The host's keys: what they are for, the keys themselves (the second with
// the selected text as the phrase), and a way to have none.
const ui::dialog_item_template hotkey_items[] = {
    {L"Static", N_(L"Press the keys that should bring up Zembra from anywhere on the desktop. They work while "
                   "Zembra is kept ready in the background."),
     static_cast<UINT>(IDC_STATIC), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 7, 238, 26},
    {L"Static", N_(L"&Shortcut:"), static_cast<UINT>(IDC_STATIC), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 42, 76, 8},
    {HOTKEY_CLASS, L"", IDC_HOTKEY, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 86, 39, 104, 14},
    {L"Button", N_(L"&None"), IDC_HOTKEY_NONE, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 195, 39, 50, 14},
    {L"Static", N_(L"With the s&election:"), static_cast<UINT>(IDC_STATIC), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7,
     64, 76, 8},
    {HOTKEY_CLASS, L"", IDC_HOTKEY_SELECTION, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 86, 61, 104, 14},
    {L"Button", N_(L"N&one"), IDC_HOTKEY_SELECTION_NONE, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 195, 61, 50, 14},
    {L"Button", N_(L"OK"), IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 141, 88, 50, 14},
    {L"Button", N_(L"Cancel"), IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 195, 88, 50, 14},
};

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
    {
        IDD_ABOUTBOX,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, // 0x80C800C8
        0,
        0, 0, 245, 54,
        N_(L"About"),
        L"MS Shell Dlg", 8, 0, false, 1,
        about_items, std::size(about_items),
    },
    {
        IDD_HOTKEY,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS,
        0,
        0, 0, 252, 109,
        N_(L"Keyboard Shortcut"),
        L"MS Shell Dlg", 8, 0, false, 1,
        hotkey_items, std::size(hotkey_items),
    },
    // The engines' dialogs are pages, like the search dialog.
    {
        IDD_MANAGE_ENGINES,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_FIXEDSYS,
        0,
        0, 0, 320, 230,
        N_(L"Manage Engines"),
        L"MS Shell Dlg", 8, 400, false, 1,
        nullptr, 0,
    },
    {
        IDD_IMPORT_ENGINES,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_FIXEDSYS,
        0,
        0, 0, 320, 230,
        N_(L"Import Engines"),
        L"MS Shell Dlg", 8, 400, false, 1,
        nullptr, 0,
    },
};

const win32::string_resource string_table[] = {
    // Texts go to the catalogue template as written: a text continued on a
    // second line is continued with a narrow literal, which xgettext joins.
    {0xE000, L"Zembra"}, // the application title, a name
    {IDS_ABOUTBOX, N_(L"&About...")},
    {IDS_NO_ANSWER, N_(L"The browser did not respond, so the search was not opened. "
                       "Try again when the browser is running.")},
    {IDS_NO_PHRASE_BOX, N_(L"This page has no box to type a search into (a text input named \"p\"), "
                           "so it cannot search. Add one to the page:\n\n")},
    {IDS_NO_BROWSER, N_(L"No web browser is set up to open the search. Choose one as the default web browser "
                        "in your desktop's settings for default applications (in GNOME: Settings, Default "
                        "Applications; in KDE Plasma: System Settings, Default Applications), then search again.")},
    {IDS_EDIT_PAGE, N_(L"&Edit Engines...")},
    {IDS_KEEP_READY, N_(L"&Keep Ready in the Background")},
    {IDS_NO_PAGE_COPY, N_(L"Your own copy of the page could not be made, so there is nothing to edit:\n\n")},
    {IDS_NO_EDITOR, N_(L"Your page could not be opened in an editor. You can open it yourself:\n\n")},
    {IDS_NO_AUTOSTART, N_(L"Zembra could not change whether it is kept ready in the background when you log "
                          "in:\n\n")},
    {IDS_HOTKEY, N_(L"Keyboard &Shortcut...")},
    // TRANSLATORS: %1 is the key, as in "Ctrl+Alt+space".
    {IDS_HOTKEY_IN_USE, N_(L"%1 is already used by another program. Choose another shortcut.")},
    // TRANSLATORS: %1 is the key, as in "Ctrl+Alt+space"; the system's reason follows.
    {IDS_HOTKEY_NOT_SET, N_(L"The shortcut %1 could not be set:\n\n")},
    // TRANSLATORS: %1 is the key, as in "Ctrl+Alt+space".
    {IDS_HOTKEY_TWICE, N_(L"%1 cannot be both shortcuts. Choose another one for the shortcut with the "
                          "selection.")},
    {IDS_HOTKEY_BY_DESKTOP, N_(L"On this desktop, keyboard shortcuts are set in the desktop's own settings. "
                               "Bind the command zembra to a key there (in GNOME: Settings, Keyboard, View and "
                               "Customise Shortcuts, Custom Shortcuts).")},
    // TRANSLATORS: %1 is a desktop entry's id, as in "firefox-esr.desktop".
    {IDS_NO_SUCH_BROWSER, N_(L"This engine asks for the browser %1, which is not installed, so the search was not "
                             "opened. Install it, or change the engine's data-browser in your page.")},
    // TRANSLATORS: %1 is the browser's name, as in "Firefox ESR".
    {IDS_NO_PRIVATE_WINDOW, N_(L"Zembra knows no way to open a private window of %1, so the search was not "
                               "opened. Search without a private window, or choose a browser that has one "
                               "(Firefox, Chromium) for this engine.")},
    // TRANSLATORS: %1 is the value of the group's radio button in the page, %2 a value it names.
    {IDS_GROUP_UNKNOWN, N_(L"The engine group %1 names %2, which is no engine of this page, so nothing was "
                           "opened. Correct the group's data-group in your page.")},
    // TRANSLATORS: %1 is the value of the group's radio button in the page.
    {IDS_GROUP_ITSELF, N_(L"The engine group %1 names itself, so nothing was opened. Correct the group's "
                          "data-group in your page.")},
    // TRANSLATORS: %1 is a number larger than 10.
    {IDS_GROUP_CUT, N_(L"This group names %1 engines; Zembra opened the search in the first 10 of them.")},
    {IDS_SELECTION_CUT, N_(L"The selected text is longer than 2,000 characters; the phrase box holds its first "
                           "2,000, cut at the end of a word.")},
    {IDS_MANAGE_ENGINES, N_(L"&Manage Engines...")},
    {IDS_IMPORT_ENGINES, N_(L"&Import Engines...")},
    {IDS_ENGINES_NOT_USUAL, N_(L"Zembra cannot find the engines of your page in the usual form, so the page opens "
                               "in the editor instead:\n\n")},
    {IDS_ENGINES_NOT_SAVED, N_(L"Your engines were not saved:\n\n")},
    {IDS_SUGGESTIONS, N_(L"Su&ggestions")},
    // TRANSLATORS: %1 is the host that would receive what is typed, as in "duckduckgo.com".
    {IDS_SUGGEST_ASK, N_(L"What you type will be sent to %1 as you type, so that it can suggest phrases.\n\n"
                         "Turn on suggestions from %1?")},
    {IDS_SUGGEST_NONE, N_(L"The engine chosen in the page offers no suggestions. In your own page, give its radio "
                          "button a data-suggest address to have some.")},
};

// Constructing the one global object of this type registers the tables during static
// initialisation. It stands below the arrays because globals of one source file are initialised in
// order of definition. The language sets no such order between source files, so the initialiser of
// a global elsewhere can't count on the resources being there.
struct registration {
    registration()
    {
        // Stops the build if the named styles don't add up to the expected bits. The two sums
        // differ only in WS_THICKFRAME (0x00040000) and DS_MODALFRAME (0x80).
        static_assert((WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_FIXEDSYS) == 0x80CC0048);
        static_assert((WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS) == 0x80C800C8);
        ui::register_dialog_templates(dialog_templates, std::size(dialog_templates));
        win32::register_string_table(string_table, std::size(string_table));
        // The about box's icon item names this same id, so the two must change together.
        ui::register_icon_resource(IDR_MAINFRAME, "/org/varnholt/zembra/icons/128");
    }
} registered;

} // namespace
