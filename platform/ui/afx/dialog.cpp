// CDialog: template to window, modal loop, OK/Cancel.
#include "platform/win32/translation.h"
#include "gtk/dialog_units.h"
#include "gtk/window_geometry.h"
#include "win/resident_host.h"
#include "win/window_object.h"

#include <afxdhtml.h>
#include <afxdlg.h>
#include <afxwinapp.h>
#include <ui_resources.h>

#include <map>
#include <utility>


// Shows a dialog template as a modal GTK window and returns the code it ended with. DoModal builds
// the window and its items, calls OnInitDialog, then waits in a nested GLib loop until EndDialog
// stores a result and quits that loop. OK, Cancel and a close request arrive as commands and
// normally finish in EndDialog. m_modalLoop links these methods: it is set before OnInitDialog and
// cleared before the window is destroyed.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    const ui::dialog_template* t = ui::find_dialog_template(m_nIDHelp);
    if (!t || m_hWnd)
        return -1;

    const wchar_t* face = t->font_face ? t->font_face : L"MS Shell Dlg";
    const int point_size = t->point_size ? t->point_size : 8;
    const ui::base_units bu = ui::font_base_units(face, point_size, t->weight, t->italic);
    int cx = ui::dialog_units_to_pixels_x(t->cx, bu);
    int cy = ui::dialog_units_to_pixels_y(t->cy, bu);
    // A page's dialog grows as the page's text does.
    if (dynamic_cast<CDHtmlDialog*>(this)) {
        const ui::pixel_size page = ui::page_dialog_pixels(t->cx, t->cy, face, point_size, t->weight, t->italic);
        cx = page.cx;
        cy = page.cy;
    }
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // Without a parent the application's main window owns the dialog, so
    // that a box opened from it stays over it.
    if (!owner)
        if (CWnd* main = AfxGetMainWnd(); main && main != this && ::IsWindow(main->m_hWnd))
            owner = main->m_hWnd;
    ui::window* w = ui::create_top_level(win32::translate(t->caption), t->style, cx, cy, owner);
    Attach(ui::to_handle(w));
    const HWND self = m_hWnd;
    // A resident host prepares its dialog hidden; another start shows it.
    const bool held = ui::hold_until_asked(w);
    ui::create_dialog_items(w, t, bu);

    // Position (0, 0) without an alignment style: centred.
    if (t->x == 0 && t->y == 0 && !(t->style & (DS_ABSALIGN | DS_CENTERMOUSE)))
        ui::center_window(w, owner);
    else if (t->style & DS_CENTER)
        ui::center_window(w, owner);

    if (owner)
        gtk_window_set_modal(GTK_WINDOW(w->toplevel), TRUE);
    ui::push_modal(w);

    m_nModalResult = -1;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    m_modalLoop = loop;
    bool ended = false;

    const BOOL default_focus = OnInitDialog();
    if (ui::from_handle(self) && m_hWnd == self) {
        w = ui::from_handle(self);
        if (default_focus)
            ui::focus_first_tabstop(w);
        ended = w->ending || (held && ui::resident_host_ending());
        if (!ended && !ui::held_hidden(w)) {
            ShowWindow(SW_SHOWNORMAL);
            w = ui::from_handle(self);
            ended = !w || w->ending;
        } else if (!ended) {
            ui::realize_held_window(w);
        }
        if (!ended)
            g_main_loop_run(loop);
    }
    m_modalLoop = nullptr;
    g_main_loop_unref(loop);

    if (ui::window* still = ui::from_handle(self); still && m_hWnd == self) {
        ui::note_normal_frame_rect(GTK_WINDOW(still->toplevel));
        gtk_widget_hide(still->toplevel);
        // Gone from the screen now, not once what comes next (a host makes
        // its next dialog, or replaces a stuck web process) is done.
        gdk_display_flush(gtk_widget_get_display(still->toplevel));
        DestroyWindow();
    } else {
        ui::pop_modal(w);
    }
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (ui::window* w = ui::from_handle(m_hWnd)) {
        w->ending = true;
        if (auto told = std::exchange(w->on_end_dialog, nullptr))
            told(nResult);
    }
    if (m_modalLoop)
        g_main_loop_quit(static_cast<GMainLoop*>(m_modalLoop));
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK()
{
    // Failed validation or transfer leaves the dialog open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Closing goes through the Cancel command, so an overriding handler sees it too.
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::PostNcDestroy()
{
    // A window destroyed without EndDialog must still release DoModal from its loop.
    if (m_modalLoop)
        g_main_loop_quit(static_cast<GMainLoop*>(m_modalLoop));
}
