// The page objects a view hands out (the browser, its document, elements
// and forms, as IDispatch) and the script runs they are made of (private to
// platform/ui).
#pragma once

#include <exdisp.h>
#include <mshtml.h>

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class html_view;
struct page_snapshot;

// Shared by the view and every object it hands out; view is null once the
// view is gone, generation counts the documents committed so far, and
// writes counts the changes made to elements through the layer. deferred
// holds the data exchange's writes not made yet (entries of the list of
// js/write_members.js), for the document of deferred_generation. snapshot
// is the last one snapshot_page took, while it may still hold.
struct page_link {
    WebKitWebView* view = nullptr;
    unsigned generation = 0;
    unsigned long writes = 0;
    std::vector<std::string> deferred;
    unsigned deferred_generation = 0;
    std::shared_ptr<const page_snapshot> snapshot;
    // Reads the page could not answer (gone, or silent within the bound).
    unsigned long unanswered_reads = 0;
};

// Runs body (statements ending in a return of a string) in the layer's own
// script world of the current document, after js/script_helpers.js: there
// elementTokens is the layer's per-document state ({documentId, elements}),
// hexUtf16 encodes a string for decode_utf16_hex and describeElement
// describes an element for parse_element_state. Waits in a nested main
// loop, at most a few seconds; nothing on failure.
std::optional<std::string> run_script(const std::shared_ptr<page_link>& link, const std::string& body);

// The data exchange's writes into the page, each as the same write through
// the element objects would make it once the identifier has been looked up
// (see js/write_members.js): kept, and made together as one script by
// run_deferred_writes at the end of the exchange, or first thing by the next
// script that runs on the page. False when doc is none of the layer's
// documents; a document no longer shown takes nothing (as its element
// lookups find nothing), nor does a value write of a property other than the
// value (the elements have no other).
bool defer_radio_write(IHTMLDocument2* doc, const std::wstring& name, long position);
bool defer_check_box_write(IHTMLDocument2* doc, const std::wstring& name, bool checked, bool indeterminate);
bool defer_value_write(IHTMLDocument2* doc, const std::wstring& name, bool value_property, const std::wstring& text);
void run_deferred_writes(IHTMLDocument2* doc);

// The reads of a data exchange from one of the layer's documents, and those
// the dialog makes right after it (the search's prefix), are answered from
// one snapshot of every element an identifier can name (js/snapshot_elements.js),
// taken by the exchange's first read: its lookups and reads then all see one
// moment of the page, and need no script of their own. A snapshot holds
// until the main loop next dispatches anything, the layer writes into the
// page, or another document is shown; a read after that asks the page
// again. A page that gives the snapshot no answer within the bound fails
// the lookups of that moment rather than be waited for by each. False when
// doc is none of the layer's documents.
bool snapshot_page(IHTMLDocument2* doc);

// How many scripts run_script has started in this process, and how many of
// them it waited for in a nested main loop (where whatever else is pending,
// timers, D-Bus requests, key presses, is dispatched): each is a round trip
// to the web process, so the tests count them.
unsigned long script_evaluations();
unsigned long script_waits();

// The browser object of a view, and its end when the view goes: the objects
// handed out from it then answer that there is no document.
IWebBrowser2* make_browser_object(std::shared_ptr<page_link> link, html_view* view);
void detach_browser_object(IWebBrowser2* browser);

} // namespace ui
