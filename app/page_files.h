// Where the dialog's page lives: the default beside the program, a site-wide
// page an administrator made in a system configuration folder, which wins
// over the default, and the user's own copy in their configuration folder,
// which wins over both.
#pragma once

#include <windows.h>

#include <string>

class page_files {
public:
    // Zembra.xml beside the program.
    static std::wstring default_page();
    // Zembra.xml in the user's "Varnholt Software" configuration folder
    // (where the profile is kept); empty when that folder is not known.
    static std::wstring user_page();
    // Zembra.xml in the "Varnholt Software" folder of the first system
    // configuration folder ($XDG_CONFIG_DIRS, /etc/xdg) that has one; empty
    // when none has.
    static std::wstring site_page();
    // The page everyone without their own gets: the site-wide page when
    // there is one, else the default.
    static std::wstring shared_page();
    // The page a dialog shows now: the user's when it exists, else the
    // shared one.
    static std::wstring current_page();
    // Opens the user's page in the desktop's editor for it, first copying
    // the shared page there when the user has none (an existing page is
    // never replaced). What fails is told to the user; false then.
    static bool edit();
};
