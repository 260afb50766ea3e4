// Menu item texts name their shortcut after a tab, the Windows way
// ("Alt+F4"); GTK parses "<Alt>F4".
#pragma once

#include <string>

namespace ui {

// The shortcut as a GTK accelerator string: each "Mod+" before the key
// becomes "<Mod>" (Ctrl as Control); a trailing "+" is the key itself.
std::string accelerator_to_gtk(const std::wstring& text);

} // namespace ui
