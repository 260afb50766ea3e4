// AfxMessageBox as a modal GTK message dialog.
#include "win/window_object.h"
#include "desktop/keys/typed_ahead.h"
#include "platform/win32/wide_text.h"

#include <afxwinapp.h>

#include <cstdio>

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT)
{
    GtkMessageType kind = GTK_MESSAGE_WARNING; // the class library's default
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND:
        kind = GTK_MESSAGE_ERROR;
        break;
    case MB_ICONQUESTION:
        kind = GTK_MESSAGE_QUESTION;
        break;
    case MB_ICONASTERISK:
        kind = GTK_MESSAGE_INFO;
        break;
    default:
        break;
    }
    GtkButtonsType buttons = GTK_BUTTONS_OK;
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = GTK_BUTTONS_OK_CANCEL;
        break;
    case MB_YESNO:
        buttons = GTK_BUTTONS_YES_NO;
        break;
    default:
        break;
    }

    const std::string text = win32::wide_to_utf8(lpszText ? lpszText : L"");
    if (!gdk_display_get_default()) {
        // A command run without a display (zembra --edit over ssh) still
        // says what went wrong.
        std::fprintf(stderr, "%s: %s\n", g_get_prgname(), text.c_str());
        return (nType & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    }
    GtkWindow* owner = ui::active_owner();
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        if (ui::window* w = main ? ui::from_handle(main->m_hWnd) : nullptr)
            owner = GTK_WINDOW(w->toplevel);
    }
    GtkWidget* box = gtk_message_dialog_new(owner, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), kind,
                                            buttons, "%s", text.c_str());
    const std::string title = win32::wide_to_utf8(ui::application_title());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    // A title bar of its own, as the dialogs have, with the close box only:
    // window managers' frames give every window minimise and maximise.
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(header), title.c_str());
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), ":close");
    gtk_window_set_titlebar(GTK_WINDOW(box), header);
    gtk_widget_show(header);
    ui::mark_as_dialog(GTK_WINDOW(box));
    // Ctrl+C copies the message, as a system message box does, so that it
    // can be passed on as it was written.
    g_signal_connect_data(box, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer text) {
        if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK ||
            (event->keyval != GDK_KEY_c && event->keyval != GDK_KEY_C && event->keyval != GDK_KEY_Insert))
            return FALSE;
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), static_cast<const char*>(text), -1);
        return TRUE;
    }), g_strdup(text.c_str()), [](gpointer text, GClosure*) { g_free(text); }, GConnectFlags(0));
    // A box that shows before any dialog takes what was typed while the
    // program started.
    g_signal_connect(box, "map-event", G_CALLBACK(+[](GtkWidget* shown, GdkEvent*, gpointer) -> gboolean {
        desktop::keys::offer_window_for_typed_ahead(shown);
        return FALSE;
    }), nullptr);
    // Runs a nested main loop: timers and the page keep going meanwhile.
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    switch (response) {
    case GTK_RESPONSE_CANCEL:
        return IDCANCEL;
    case GTK_RESPONSE_YES:
        return IDYES;
    case GTK_RESPONSE_NO:
        return IDNO;
    case GTK_RESPONSE_OK:
        return IDOK;
    default:
        // Closed without a button: Cancel where there is one.
        return (nType & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : (nType & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    }
}
