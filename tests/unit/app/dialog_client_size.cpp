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
    const ui::base_units bu = ui::font_base_units(t->font_face, t->point_size, t->weight, t->italic);
    std::printf("%d %d\n", ui::dialog_units_to_pixels_x(t->cx, bu), ui::dialog_units_to_pixels_y(t->cy, bu));
    return 0;
}
