// The page side of form auto-complete: a script the layer runs in a script
// world of its own in every page of the HTML dialog (when the dialog asks
// for auto-complete). It draws the list of earlier entries under the text
// field being typed in, inside a closed shadow tree so that the page's
// styles and scripts neither change nor read it, and takes the keys that
// drive it. It asks the layer for a field's entries and tells it what to
// forget through the message channel named below, which exists only in that
// world, and tells it what each submitted form sends from its text fields
// (never from a password field or one with autocomplete="off", on itself or
// on its form).
#pragma once

namespace ui {

extern const char* const form_completion_world; // the script world's name
extern const char* const form_completion_channel; // the message channel's name
extern const char* const form_completion_script;

} // namespace ui
