// Where the dialog's page lives: the default beside the program, and the
// user's own copy in their configuration folder, which wins when it exists.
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
    // The page a dialog shows now: the user's when it exists, else the
    // default.
    static std::wstring current_page();
    // Opens the user's page in the desktop's editor for it, first copying
    // the default page there when the user has none (an existing page is
    // never replaced). What fails is told to the user; false then.
    static bool edit();
};
