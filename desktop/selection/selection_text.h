// The text a person has selected, as the phrase to search for: the X11
// primary selection, else the clipboard, asked of their owners with a bound,
// and made into one line of a length the dialog takes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace desktop::selection {

// How long the owners of the selections get to answer, together.
constexpr int read_bound_ms = 300;

// The most characters a phrase from the selection keeps.
constexpr std::size_t most_characters = 2000;

// What the primary selection holds as text (UTF-8 as its owner gives it),
// else the clipboard; empty when neither holds text, there is no X display,
// or the owners have not answered within bound_ms. Reads at most a little
// more than most_characters need.
std::string read_selected_text(int bound_ms = read_bound_ms);

// Whether the selection can be had only by a window of this program, once
// it has the keyboard: a native Wayland display (GTK's, open), which gives
// the selection to no other client.
bool selection_needs_window();
// The same as read_selected_text() for such a display, through GTK: its
// primary selection where the compositor offers one, else the clipboard.
// Call while a window of this program has the keyboard; the main loop runs
// meanwhile, for at most bound_ms.
std::string read_selected_text_in_window(int bound_ms = read_bound_ms);

// The selected text as one phrase: made valid UTF-8, every line break,
// control character and run of blanks one space, none at either end; more
// than most characters cut at the last word boundary within them (in the
// middle of a word only when the first most characters are one word).
struct phrase {
    std::string text;
    bool cut = false;
    std::size_t characters = 0; // of the whole selection, as made into one line
};
phrase phrase_from_selection(std::string_view selected, std::size_t most = most_characters);

} // namespace desktop::selection
