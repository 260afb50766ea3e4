/*
 * Makes the drawing area that stands for a static control and answers assistive technology's
 * questions about it through ATK. static_widget_new stores the control's handle in the widget;
 * when the accessible is asked for, static_area_get_accessible picks the plain or the link type
 * and passes the handle on. The accessibles keep no copy of the control's state: they look the
 * window up by handle for each answer, so a changed text shows at once and a destroyed window
 * gives empty answers. A link accessible also owns a hyperlink object that points back to it
 * weakly and reads the address through the same handle.
 */
#include "win/static_widget.h"

#include "text/mnemonic.h"
#include "win/window_object.h"
#include "platform/win32/wide_text.h"

#include <afxwnd.h>

#include <gtk/gtk-a11y.h>

#include <string>

namespace ui {
namespace {

// ---- What the control shows --------------------------------------------------

bool is_icon(const window* w) { return (w->style & SS_TYPEMASK) == SS_ICON; }

// The text as it is drawn: "&" prefixes resolved unless SS_NOPREFIX.
std::string shown_text(const window* w)
{
    int underline_at = -1;
    return strip_prefixes(w->text, !(w->style & SS_NOPREFIX), &underline_at);
}

// Asks the control's window object for its accessible value. The result is empty when the window
// is gone, has no object attached, or the object gives no value, so callers need no check of their
// own.
std::string link_address(HWND control)
{
    window* w = from_handle(control);
    if (!w || !w->wnd)
        return {};
    VARIANT self{};
    // CHILDID_SELF asks about the control itself, not about one of its child elements.
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR value = nullptr;
    if (w->wnd->get_accValue(self, &value) != S_OK || !value)
        return {};
    // The BSTR carries its own length, so the conversion does not depend on a terminator. The
    // string belongs to this function once returned, hence the SysFreeString after the copy.
    std::string address = win32::wide_to_utf8(std::wstring(value, SysStringLen(value)));
    SysFreeString(value);
    return address;
}

// ---- The accessibles ------------------------------------------------------------

struct StaticAccessible {
    // The parent instance has to come first: GObject casts between the types by treating the same
    // address as either struct.
    GtkWidgetAccessible parent;
    // A handle, not a window pointer: a screen reader may hold the accessible longer than the
    // window lives, and from_handle then gives null instead of a dangling pointer.
    HWND control;
    gchar* text; // the last text handed out, kept for the caller
};
struct StaticAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

struct LinkAccessible {
    StaticAccessible parent;
    // Made on the first request and owned here; null until then.
    AtkHyperlink* hyperlink;
    gchar* address; // the last address handed out as the description
};
struct LinkAccessibleClass {
    StaticAccessibleClass parent_class;
};

struct StaticHyperlink {
    AtkHyperlink parent;
    AtkObject* anchor; // weak: the link's accessible
};
struct StaticHyperlinkClass {
    AtkHyperlinkClass parent_class;
};

void static_accessible_text_init(AtkTextIface* iface);
void link_accessible_action_init(AtkActionIface* iface);
void link_accessible_hyperlink_impl_init(AtkHyperlinkImplIface* iface);

// The type macros refer to the interface init functions, which is why those are declared above.
// The link type derives from the static one and so inherits its name and AtkText answers.
G_DEFINE_TYPE_WITH_CODE(StaticAccessible, static_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, static_accessible_text_init))
G_DEFINE_TYPE_WITH_CODE(LinkAccessible, link_accessible, static_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, link_accessible_action_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_HYPERLINK_IMPL, link_accessible_hyperlink_impl_init))
G_DEFINE_TYPE(StaticHyperlink, static_hyperlink, ATK_TYPE_HYPERLINK)

StaticAccessible* as_static(gpointer p)
{
    return G_TYPE_CHECK_INSTANCE_CAST(p, static_accessible_get_type(), StaticAccessible);
}

// Null once the window is gone; callers have to test it before reading the style or text.
window* control_of(gpointer accessible) { return from_handle(as_static(accessible)->control); }

// ATK's name getter returns a pointer the caller does not free, so the string has to live in the
// accessible. A pointer handed out earlier is invalid after the next call.
const gchar* keep_text(gpointer accessible, std::string text)
{
    StaticAccessible* self = as_static(accessible);
    g_free(self->text);
    self->text = g_strdup(text.c_str());
    return self->text;
}

void static_accessible_init(StaticAccessible*) {}

void static_accessible_finalize(GObject* object)
{
    g_free(as_static(object)->text);
    G_OBJECT_CLASS(static_accessible_parent_class)->finalize(object);
}

const gchar* static_accessible_get_name(AtkObject* accessible)
{
    // A name given explicitly wins; otherwise what the control shows.
    if (const gchar* given = ATK_OBJECT_CLASS(static_accessible_parent_class)->get_name(accessible))
        return given;
    const window* w = control_of(accessible);
    // An icon without a given name has none at all: its text is not something the user sees.
    if (!w || is_icon(w))
        return nullptr;
    return keep_text(accessible, shown_text(w));
}

AtkRole static_accessible_get_role(AtkObject* accessible)
{
    const window* w = control_of(accessible);
    // A control whose window is gone falls back to the label role.
    return w && is_icon(w) ? ATK_ROLE_ICON : ATK_ROLE_LABEL;
}

void static_accessible_class_init(StaticAccessibleClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = static_accessible_finalize;
    ATK_OBJECT_CLASS(klass)->get_name = static_accessible_get_name;
    ATK_OBJECT_CLASS(klass)->get_role = static_accessible_get_role;
}

// AtkText: the shown text, read-only, without a caret.
std::string accessible_text(AtkText* text)
{
    const window* w = control_of(text);
    return w && !is_icon(w) ? shown_text(w) : std::string();
}

// Offsets count characters, not bytes. The end is settled first because the start is clamped
// against it: for "Größe" (5 characters, 7 bytes) a start of 2 and an end of -1 become 2 to 5 and
// give "öße", while a start of 9 becomes 5 and gives an empty string. The caller frees the result.
gchar* text_get_text(AtkText* text, gint start, gint end)
{
    const std::string s = accessible_text(text);
    const glong length = g_utf8_strlen(s.c_str(), -1);
    if (end < 0 || end > length)
        end = static_cast<gint>(length);
    start = CLAMP(start, 0, end);
    return g_utf8_substring(s.c_str(), start, end);
}

gint text_get_character_count(AtkText* text)
{
    return static_cast<gint>(g_utf8_strlen(accessible_text(text).c_str(), -1));
}

gunichar text_get_character_at_offset(AtkText* text, gint offset)
{
    const std::string s = accessible_text(text);
    // The offset just past the last character is out of range too, so an empty text answers 0 for
    // any offset.
    if (offset < 0 || offset >= g_utf8_strlen(s.c_str(), -1))
        return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

gint text_get_caret_offset(AtkText*) { return -1; }

// A static is short: its whole text is each of its units.
gchar* text_get_string_at_offset(AtkText* text, gint, AtkTextGranularity, gint* start, gint* end)
{
    *start = 0;
    *end = text_get_character_count(text);
    // The offset and granularity are ignored. The range reported is the full character count, so
    // it matches the string returned here.
    return text_get_text(text, 0, -1);
}

void static_accessible_text_init(AtkTextIface* iface)
{
    iface->get_text = text_get_text;
    iface->get_character_count = text_get_character_count;
    iface->get_character_at_offset = text_get_character_at_offset;
    iface->get_caret_offset = text_get_caret_offset;
    iface->get_string_at_offset = text_get_string_at_offset;
}

// ---- The link -------------------------------------------------------------------

void link_accessible_init(LinkAccessible*) {}

// Dispose can run more than once, so both members are cleared to null as they are released. A
// client may still hold the hyperlink afterwards; it then finds its anchor null.
void link_accessible_dispose(GObject* object)
{
    LinkAccessible* self = G_TYPE_CHECK_INSTANCE_CAST(object, link_accessible_get_type(), LinkAccessible);
    g_clear_object(&self->hyperlink);
    g_clear_pointer(&self->address, g_free);
    G_OBJECT_CLASS(link_accessible_parent_class)->dispose(object);
}

AtkRole link_accessible_get_role(AtkObject*) { return ATK_ROLE_LINK; }

// A screen reader reads the name and then the description: the link says
// where it goes, as its tooltip would show a sighted person.
const gchar* link_accessible_get_description(AtkObject* object)
{
    const gchar* own = ATK_OBJECT_CLASS(link_accessible_parent_class)->get_description(object);
    // A description set explicitly wins over the address; an empty one counts as not set.
    if (own && *own)
        return own;
    LinkAccessible* self = G_TYPE_CHECK_INSTANCE_CAST(object, link_accessible_get_type(), LinkAccessible);
    // Read anew for each request, as the address may have changed; this frees the string returned
    // last time.
    g_free(self->address);
    self->address = g_strdup(link_address(as_static(object)->control).c_str());
    return self->address;
}

void link_accessible_class_init(LinkAccessibleClass* klass)
{
    G_OBJECT_CLASS(klass)->dispose = link_accessible_dispose;
    ATK_OBJECT_CLASS(klass)->get_role = link_accessible_get_role;
    ATK_OBJECT_CLASS(klass)->get_description = link_accessible_get_description;
}

// The action does what a click does, once the caller has had its answer:
// opening the link may wait for the desktop, or beep.
gboolean click_later(gpointer data)
{
    // The data is the handle itself, not the accessible, so either may go before the idle call
    // runs. The lookup below drops the click if the window has been destroyed meanwhile.
    const HWND control = static_cast<HWND>(data);
    if (from_handle(control))
        SendMessageW(control, WM_LBUTTONUP, 0, 0);
    return G_SOURCE_REMOVE;
}

// TRUE means that the click has been queued, not that the link has opened. Only action 0 exists.
gboolean action_do_action(AtkAction* action, gint i)
{
    if (i != 0 || !control_of(action))
        return FALSE;
    g_idle_add(click_later, as_static(action)->control);
    return TRUE;
}

gint action_get_n_actions(AtkAction*) { return 1; }

const gchar* action_get_name(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }

void link_accessible_action_init(AtkActionIface* iface)
{
    iface->do_action = action_do_action;
    iface->get_n_actions = action_get_n_actions;
    iface->get_name = action_get_name;
}

// The same hyperlink is returned for repeated requests. The caller gets a reference of its own, as
// ATK expects, and the accessible keeps the first one.
AtkHyperlink* hyperlink_impl_get_hyperlink(AtkHyperlinkImpl* impl)
{
    LinkAccessible* self = G_TYPE_CHECK_INSTANCE_CAST(impl, link_accessible_get_type(), LinkAccessible);
    if (!self->hyperlink) {
        self->hyperlink = ATK_HYPERLINK(g_object_new(static_hyperlink_get_type(), nullptr));
        auto* link = G_TYPE_CHECK_INSTANCE_CAST(self->hyperlink, static_hyperlink_get_type(), StaticHyperlink);
        // No reference is taken: the accessible owns the hyperlink, and a strong pointer back
        // would keep both alive for ever. The weak pointer sets anchor to null when the accessible
        // goes.
        link->anchor = ATK_OBJECT(self);
        g_object_add_weak_pointer(G_OBJECT(self), reinterpret_cast<gpointer*>(&link->anchor));
    }
    return ATK_HYPERLINK(g_object_ref(self->hyperlink));
}

void link_accessible_hyperlink_impl_init(AtkHyperlinkImplIface* iface)
{
    iface->get_hyperlink = hyperlink_impl_get_hyperlink;
}

StaticHyperlink* as_hyperlink(AtkHyperlink* link)
{
    return G_TYPE_CHECK_INSTANCE_CAST(link, static_hyperlink_get_type(), StaticHyperlink);
}

void static_hyperlink_init(StaticHyperlink*) {}

void static_hyperlink_finalize(GObject* object)
{
    StaticHyperlink* self = G_TYPE_CHECK_INSTANCE_CAST(object, static_hyperlink_get_type(), StaticHyperlink);
    // If the hyperlink goes first, the weak pointer has to be withdrawn, or GObject would later
    // write null into freed memory.
    if (self->anchor)
        g_object_remove_weak_pointer(G_OBJECT(self->anchor), reinterpret_cast<gpointer*>(&self->anchor));
    G_OBJECT_CLASS(static_hyperlink_parent_class)->finalize(object);
}

// Returns a new string that the caller frees, or null for an index other than 0 or when the
// accessible is gone. With the accessible alive but its window destroyed, the string is empty.
gchar* hyperlink_get_uri(AtkHyperlink* link, gint i)
{
    StaticHyperlink* self = as_hyperlink(link);
    if (i != 0 || !self->anchor)
        return nullptr;
    return g_strdup(link_address(as_static(self->anchor)->control).c_str());
}

AtkObject* hyperlink_get_object(AtkHyperlink* link, gint i) { return i == 0 ? as_hyperlink(link)->anchor : nullptr; }

gint hyperlink_get_n_anchors(AtkHyperlink*) { return 1; }

// Valid only while both the accessible and its window exist; a client may hold the hyperlink past
// either.
gboolean hyperlink_is_valid(AtkHyperlink* link)
{
    StaticHyperlink* self = as_hyperlink(link);
    return self->anchor && from_handle(as_static(self->anchor)->control);
}

gint hyperlink_get_start_index(AtkHyperlink*) { return 0; }

// The link spans the whole text, with the end exclusive: a link shown as "Help" runs from 0 to 4.
gint hyperlink_get_end_index(AtkHyperlink* link)
{
    StaticHyperlink* self = as_hyperlink(link);
    return self->anchor ? text_get_character_count(ATK_TEXT(self->anchor)) : 0;
}

void static_hyperlink_class_init(StaticHyperlinkClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = static_hyperlink_finalize;
    AtkHyperlinkClass* link = ATK_HYPERLINK_CLASS(klass);
    link->get_uri = hyperlink_get_uri;
    link->get_object = hyperlink_get_object;
    link->get_n_anchors = hyperlink_get_n_anchors;
    link->is_valid = hyperlink_is_valid;
    link->get_start_index = hyperlink_get_start_index;
    link->get_end_index = hyperlink_get_end_index;
}

// ---- The widget -----------------------------------------------------------------

struct StaticArea {
    GtkDrawingArea parent;
    HWND control;
    // An owned reference, null until something first asks for the accessible.
    AtkObject* accessible;
};
struct StaticAreaClass {
    GtkDrawingAreaClass parent_class;
};

G_DEFINE_TYPE(StaticArea, static_area, GTK_TYPE_DRAWING_AREA)

StaticArea* as_area(gpointer p) { return G_TYPE_CHECK_INSTANCE_CAST(p, static_area_get_type(), StaticArea); }

void static_area_init(StaticArea*) {}

// The accessible is cut off from the widget before the reference is dropped, since a client may
// keep it alive longer than the widget. Calling this again does nothing, which matters because a
// widget's destroy can run more than once.
void drop_accessible(StaticArea* self)
{
    if (!self->accessible)
        return;
    gtk_accessible_set_widget(GTK_ACCESSIBLE(self->accessible), nullptr);
    g_clear_object(&self->accessible);
}

void static_area_destroy(GtkWidget* widget)
{
    drop_accessible(as_area(widget));
    GTK_WIDGET_CLASS(static_area_parent_class)->destroy(widget);
}

// The accessible fits what the control is now: a control becomes a link
// when the program attaches its link object, which may be after something
// has asked for the accessible already.
AtkObject* static_area_get_accessible(GtkWidget* widget)
{
    StaticArea* self = as_area(widget);
    const GType type = is_link_control(self->control) ? link_accessible_get_type() : static_accessible_get_type();
    // The exact type is compared. A link accessible is also a static one, so an "is a" test would
    // keep it after the control has stopped being a link.
    if (self->accessible && G_OBJECT_TYPE(self->accessible) == type)
        return self->accessible;
    AtkObject* old = self->accessible;
    self->accessible = ATK_OBJECT(g_object_new(type, "widget", widget, nullptr));
    // The handle has to be in place before the accessible is announced below, because listeners
    // may ask for its name or role at once.
    as_static(self->accessible)->control = self->control;
    atk_object_initialize(self->accessible, widget);
    if (old) {
        // The parent is told of a removal and an addition at the same index, so that clients drop
        // the old accessible and read the new one. This comes before the old one loses its widget,
        // through which it finds its parent.
        if (AtkObject* parent = atk_object_get_parent(old)) {
            const gint index = atk_object_get_index_in_parent(self->accessible);
            g_signal_emit_by_name(parent, "children-changed::remove", index, old);
            g_signal_emit_by_name(parent, "children-changed::add", index, self->accessible);
        }
        gtk_accessible_set_widget(GTK_ACCESSIBLE(old), nullptr);
        g_object_unref(old);
    }
    return self->accessible;
}

void static_area_class_init(StaticAreaClass* klass)
{
    GTK_WIDGET_CLASS(klass)->destroy = static_area_destroy;
    GTK_WIDGET_CLASS(klass)->get_accessible = static_area_get_accessible;
}

} // namespace

// The widget is returned with a floating reference, as GTK widgets are, for the container it is
// put in to take over. It stays hidden until shown, and its drawing is not connected here.
GtkWidget* static_widget_new(HWND control)
{
    StaticArea* area = as_area(g_object_new(static_area_get_type(), nullptr));
    area->control = control;
    return GTK_WIDGET(area);
}

// The role is asked for on each call and not remembered, which is how static_area_get_accessible
// notices a link object attached later. Without a window object, or with a role that is not an
// integer, the control is no link.
bool is_link_control(HWND control)
{
    window* w = from_handle(control);
    if (!w || !w->wnd)
        return false;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    return w->wnd->get_accRole(self, &role) == S_OK && role.vt == VT_I4 && role.lVal == ROLE_SYSTEM_LINK;
}

} // namespace ui
