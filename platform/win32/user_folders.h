// The user's own folders by the XDG base-directory rules, in one place for
// every part of the layer that keeps something for the user.
#pragma once

#include <string>
#include <vector>

namespace win32 {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config (the rules
// call a relative one invalid; GLib would take it relative to the working
// folder). UTF-8 bytes as the file system has them.
std::string user_config_dir();

// The system's configuration folders in the order they are searched:
// $XDG_CONFIG_DIRS when set (relative entries left out, as the rules ask),
// else /etc/xdg. UTF-8 bytes as the file system has them.
std::vector<std::string> system_config_dirs();

} // namespace win32
