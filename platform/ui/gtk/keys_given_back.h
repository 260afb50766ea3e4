// Keys a widget gives back to the main loop, taken where a grab holds them.
//
// WebKit's view passes each key on to its page and, when the page leaves it
// alone (a Shift, a key up), gives it back: it goes through the main loop
// once more, to the window and from there to the view, which then lets GTK
// have it. Until the view sees that key come back it passes the next key it
// gets on unread. A grab that opens between the two (the window menu, opened
// by the F10 of a Shift+F10 whose Shift the page is still reading) takes the
// key given back instead, and the person's first key after the grab is lost.
#pragma once

#include <gtk/gtk.h>

namespace ui {

// widget may give keys back as above: the keys it receives are noted.
void note_keys_given_back(GtkWidget* widget);

// Whether event is a key that widget received and now gives back; then
// widget has been given it, and nothing else is to act on it.
bool take_key_given_back(GtkWidget* widget, GdkEventKey* event);

} // namespace ui
