// What the end of the running dialog is to do about the resident host:
// CWinApp::SetHostAutostart (winapp.cpp) asks for it, the start
// (winmain.cpp: the host's loop, or a dialog of its own once it closed)
// does it.
// Private to platform/ui.
#pragma once

namespace ui {

enum class host_change { none, start, end };

// Defined with CWinApp, not beside main(): a program with a main of its own
// (a test) links the application object without the layer's entry.
extern host_change g_host_change;

} // namespace ui
