// What a start of zembra is asked for on its command line.
#pragma once

#include <string>

namespace desktop {

struct command_line {
    bool background = false; // be the resident host
    bool quit = false; // end the resident host
    bool alone = false; // ask no running instance (zembra-start found it silent)
    bool edit = false; // open the user's page in an editor
    bool import_engines = false; // add the engines found to the user's page
    std::string import_file; // ... of this OpenSearch file only
    bool json = false; // --import-engines reports as JSON
    bool selection = false; // the selected text is the phrase
    std::string phrase; // the words after the options, joined by spaces
};

// The command line: --help, --version, --background, --quit, --edit,
// --import-engines [FILE] with --json, --selection, GTK's
// own options (taken out of argc and argv). Gives the exit status when the
// program should end here, or -1.
int parse_command_line(int& argc, char**& argv, command_line& wanted);

} // namespace desktop
