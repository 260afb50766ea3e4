// The page objects a view hands out (the browser, its document, elements
// and forms, as IDispatch) and the script runs they are made of (private to
// platform/ui).
#pragma once

#include <exdisp.h>

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

namespace ui {

class html_view;

// Shared by the view and every object it hands out; view is null once the
// view is gone, generation counts the documents committed so far, and
// writes counts the changes made to elements through the layer.
struct page_link {
    WebKitWebView* view = nullptr;
    unsigned generation = 0;
    unsigned long writes = 0;
};

// Runs body (statements ending in a return of a string) in the layer's own
// script world of the current document, where Z is the layer's per-document
// state ({id, els}), H encodes a string for decode_utf16_hex and S describes
// an element for parse_element_state. Waits in a nested main loop, at most a
// few seconds; nothing on failure.
std::optional<std::string> run_script(const std::shared_ptr<page_link>& link, const std::string& body);

// How many scripts run_script has started in this process; each is a round
// trip to the web process, so the tests count them.
unsigned long script_evaluations();

// The browser object of a view, and its end when the view goes: the objects
// handed out from it then answer that there is no document.
IWebBrowser2* make_browser_object(std::shared_ptr<page_link> link, html_view* view);
void detach_browser_object(IWebBrowser2* browser);

} // namespace ui
