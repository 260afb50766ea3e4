// Prints "<width> <height>": the search dialog's client area in pixels as the
// layer makes it from the template's dialog units and font, on the display
// in $DISPLAY. The end-to-end tests compare it with what the screen shows.
#include "resource.h"

#include "gtk/dialog_units.h"

#include <ui_resources.h>

#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "dialog_client_size: no display\n");
        return 2;
    }
    const ui::dialog_template* t = ui::find_dialog_template(IDD_SEARCH_DIALOG);
    if (!t) {
        std::fprintf(stderr, "dialog_client_size: no search dialog template\n");
        return 2;
    }
    // A page's dialog, as the layer sizes it.
    const ui::pixel_size size = ui::page_dialog_pixels(t->cx, t->cy, t->font_face, t->point_size, t->weight, t->italic);
    std::printf("%d %d\n", size.cx, size.cy);
    return 0;
}
