// The user's autostart entry for the resident host: the desktop session
// starts "<program> --background" at login while it exists. Private to
// platform/ui.
#pragma once

#include <string>

namespace ui {

class autostart_entry {
public:
    // $XDG_CONFIG_HOME/autostart/<application id>-background.desktop.
    static std::string path();
    static bool exists();
    // Writes the entry (atomically, making the folder) with program as the
    // absolute path it starts. False with the reason in the last error.
    static bool write(const std::string& program);
    // False with the reason in the last error; an entry that is not there
    // is removed already.
    static bool remove();
    // program as one argument of a desktop entry's Exec line: quoted when it
    // holds a character the entry's rules reserve, '%' doubled.
    static std::string exec_argument(const std::string& program);
};

} // namespace ui
