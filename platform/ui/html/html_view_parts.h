// What html_view's sources share among themselves: each group names the
// file that defines it (private to platform/ui/html).
#pragma once

#include <webkit2/webkit2.h>

namespace ui {

// html_view_focus.cpp: Tab into, out of and around the page.
void connect_tab_focus(GtkWidget* view);

// html_view_theme.cpp: the theme's colours as the page's custom
// properties, kept up to date as widget's theme changes.
void follow_theme_colours(WebKitUserContentManager* content, GtkWidget* widget);

// html_view_keys.cpp: the key-bindings child WebKit gives each view.
// Before a view is made:
void watch_key_bindings_children();
// As it is made:
void release_key_bindings_child_with(GtkWidget* view);

// html_view_web_process.cpp: the web context every view is made in (no
// network, nothing kept on disk), the web process a resident host's dialogs
// share (null outside the host; fresh tells whether its process is only
// now being started), and why a web process ended, for the log.
WebKitWebContext* page_context();
WebKitWebView* shared_process_view(bool* fresh);
const char* termination_text(WebKitWebProcessTerminationReason reason);

} // namespace ui
