// The title bar's window menu button as the keyboard and assistive
// technologies meet it.
#include "win/window_object.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

namespace {

TEST(WindowMenuButton, IsNamedForScreenReadersAndIsATabStop)
{
    ui::window* w = ui::create_top_level(L"Named", WS_POPUP | WS_CAPTION | WS_SYSMENU, 240, 120, nullptr);
    ASSERT_NE(w->menu_button, nullptr);
    // Its picture is the application's icon; the name says what it does.
    AtkObject* accessible = gtk_widget_get_accessible(w->menu_button);
    EXPECT_STREQ(atk_object_get_name(accessible), "Window menu");
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PUSH_BUTTON);

    // The client area has nothing to focus here: Tab goes to the button.
    gtk_widget_show(w->toplevel);
    gtk_window_set_focus(GTK_WINDOW(w->toplevel), nullptr);
    EXPECT_TRUE(gtk_widget_child_focus(w->toplevel, GTK_DIR_TAB_FORWARD));
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(w->toplevel)), w->menu_button);
    DestroyWindow(ui::to_handle(w));
}

} // namespace
