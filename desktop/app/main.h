// The start of zembra: reads the command line and chooses between asking a
// running Zembra (a resident host or an open dialog) for its dialog,
// showing a dialog of its own and being the host.
#pragma once

namespace desktop {

class application;

// The exit status of the program.
int run(int argc, char** argv, application& app);

} // namespace desktop
