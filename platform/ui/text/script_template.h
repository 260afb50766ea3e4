// Page scripts that take values from the program: the script's text (a .js
// file, linted as it is) holds a string literal "@NAME@" where a value goes,
// and the program puts a JavaScript expression there (a literal from
// js_string_literal, a number), so the script stays valid JavaScript before
// and after.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

using script_values = std::vector<std::pair<std::string_view, std::string>>;

// The script with every "@NAME@" of values replaced by its expression.
// Nothing when a name does not occur in the script or the script holds a
// placeholder no value fills: a script and its caller that disagree are a
// defect to report, not a script to run half filled.
std::optional<std::string> fill_script(std::string_view script, const script_values& values);

} // namespace ui
