// The UI layer on a real display with a real web view: dialogs, timers,
// window messages, the page's elements, and the rule that a navigation armed
// for a launch waits until the launch has read the page.
#include <afxdhtml.h>
#include <afxwin.h>
#include <ui_resources.h>

#include "html/html_view.h"
#include "tests/common/stepping_dialog.h"
#include "tests/common/temp_dir.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// One template serves StepDialog and the classes derived from it, LifecycleDialog and the
// placement test, so main has to register it before the tests run.
constexpr UINT test_dialog_id = 900;
// Set in StepDialog::OnBeforeNavigate and compared in StepDialog::on_timer; the two must use the
// same id or the armed tick is ignored.
constexpr UINT_PTR arm_timer = 3;
constexpr UINT_PTR watchdog_timer = 2; // the lifecycle dialog's own bound
using zembra_test::gave_up;

const ui::dialog_template templates[] = {{
    test_dialog_id, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_FIXEDSYS, 0, 0, 0, 200, 100,
    L"Layer test", L"MS Shell Dlg", 8, 400, false, 1, nullptr, 0,
}};

// The tests declare the folder ahead of the dialog, so it is destroyed after the dialog and its
// directory object outlives the pages being shown.
class PageFolder {
public:
    // Returns the full path, which the tests hand to Navigate and compare with the URL the dialog
    // reports. A second write under the same name replaces the first.
    std::wstring write(const std::string& name, const std::string& text) const
    {
        const std::string path = (m_dir.path() / name).string();
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // page is complete on disk before its path is handed out.
        std::ofstream(path) << text;
        // Each byte becomes one wide character, which keeps an ASCII path as it is; the page names
        // used in these tests are ASCII.
        return std::wstring(path.begin(), path.end());
    }

private:
    zembra_test::temp_dir m_dir{"zembra-ui-"};
};

// An HTML dialog that loads its page first, then runs the test's steps. It
// notes the navigations and loaded documents, and can arm a timer during a
// navigation to another page, as the search's launch does.
class StepDialog : public zembra_test::stepping_dialog<CDHtmlDialog> {
public:
    StepDialog() : stepping_dialog(test_dialog_id) {}

    // Must be set before DoModal, because OnInitDialog navigates to it. It also tells the dialog's
    // own page from a later one in OnBeforeNavigate.
    std::wstring page;
    std::vector<std::wstring> navigations;
    std::function<void()> on_armed_tick; // runs inside the arm timer's tick
    // What most steps wait on: 1 once the first page has loaded, 2 once a page reached by a
    // further Navigate has.
    int documents_completed = 0;
    // The layer's scripts run from the last document's commit to the
    // dialog's hearing that it has loaded.
    unsigned long scripts_before_complete = 0;
    // Set before DoModal as well; the first navigation, to page itself, still arms nothing.
    bool arm_on_navigation = false;
    // The address as the navigation event reported it, kept so a test can compare it with the path
    // it gave to Navigate.
    std::wstring armed_by;

protected:
    BOOL OnInitDialog() override
    {
        // As in MFC, the base's OnInitDialog sets up the browser, so Navigate has to come after
        // it.
        stepping_dialog::OnInitDialog();
        Navigate(page.c_str());
        return TRUE;
    }
    void OnBeforeNavigate(LPDISPATCH pDisp, LPCWSTR szUrl) override
    {
        navigations.push_back(szUrl);
        // Only a navigation away from the dialog's own page arms the timer. Without the comparison
        // the initial load would arm it and the tick would come before there was anything to read.
        if (arm_on_navigation && std::wstring(szUrl) != page) {
            armed_by = szUrl;
            // With no callback given, the tick arrives as a timer message and ends up in on_timer
            // some 50 milliseconds later.
            SetTimer(arm_timer, 50, nullptr);
        }
        // The base lets go of the current document when a navigation begins, so the address is
        // noted and the timer armed before it runs.
        stepping_dialog::OnBeforeNavigate(pDisp, szUrl);
    }
    void OnNavigateComplete(LPDISPATCH pDisp, LPCWSTR szUrl) override
    {
        // Taken before the base handler runs, so scripts which that handler evaluates at commit
        // count towards scripts_before_complete.
        m_scriptsAtCommit = ui::script_evaluations();
        stepping_dialog::OnNavigateComplete(pDisp, szUrl);
    }
    void OnDocumentComplete(LPDISPATCH pDisp, LPCWSTR szUrl) override
    {
        // Taken before the base handler, which writes the dialog's members into the loaded page;
        // that script belongs after completion and must not be counted here.
        scripts_before_complete = ui::script_evaluations() - m_scriptsAtCommit;
        ++documents_completed;
        stepping_dialog::OnDocumentComplete(pDisp, szUrl);
    }
    void on_timer(UINT_PTR id) override
    {
        if (id != arm_timer)
            return;
        // A timer repeats until it is killed. Killing it before the callback makes it a single
        // tick, even if the callback runs a nested loop in which the next one could arrive.
        KillTimer(id);
        if (on_armed_tick)
            on_armed_tick();
    }

private:
    // The script counter as it stood at the latest commit; OnDocumentComplete subtracts it from
    // the current one.
    unsigned long m_scriptsAtCommit = 0;
};

// Failures come back as marker texts in angle brackets, so a failed comparison prints which stage
// went wrong instead of just an empty value.
std::wstring element_value(CDHtmlDialog& dlg, const wchar_t* id)
{
    CComPtr<IDispatch> element;
    // A lookup that succeeds but gives no element is treated like a failed one, since the next
    // line would call through the null pointer.
    if (FAILED(dlg.GetElement(id, &element)) || !element)
        return L"<none>";
    CComPtr<IHTMLInputElement> input;
    if (FAILED(element->QueryInterface(IID_IHTMLInputElement, reinterpret_cast<void**>(&input))))
        return L"<not an input>";
    CComBSTR value;
    if (FAILED(input->get_value(&value)))
        return L"<failed>";
    // An empty BSTR may be a null pointer, which std::wstring must not be built from; the explicit
    // length also keeps text with embedded null characters whole.
    return std::wstring(value.m_str ? value.m_str : L"", value.Length());
}

// The name "engine" gives two radio buttons, and "url" an input by name and a span by id, so a
// lookup of either gives a collection. "newwin" and "p" give single elements.
const char* const form_page = R"(<!DOCTYPE html><html><body>
<form action="next.html" method="get">
<input type="text" id="p" name="p"/>
<input type="radio" name="engine" value="0"/><input type="radio" name="engine" value="1"/>
<input type="hidden" name="url" value="u0"/><span id="url">not an input</span>
<input type="checkbox" id="newwin"/>
</form></body></html>)";

// The steps type into the first page and navigate away, which arms the timer. The tick then has to
// find the first page still there with the typed text, and only after that may the second document
// complete.
TEST(HtmlDialog, AnArmedNavigationWaitsUntilTheTickHasReadThePage)
{
    PageFolder folder;
    StepDialog dlg;
    dlg.page = folder.write("form.html", form_page);
    // This page has an element "p" too, so a tick that came too late would read "next page" rather
    // than fail to find anything.
    const std::wstring next = folder.write("next.html", "<!DOCTYPE html><html><body><input id='p' value='next page'/></body></html>");
    std::wstring read_in_tick;
    // Starts at -1 so that a tick that never ran cannot be mistaken for one that ran before any
    // document had completed.
    int documents_before_tick = -1;
    dlg.arm_on_navigation = true;
    dlg.on_armed_tick = [&] {
        documents_before_tick = dlg.documents_completed;
        // The document was dropped when the navigation began; fetch it again.
        CComPtr<IDispatch> doc;
        // CComPtr's address operator expects an empty pointer. m_spHtmlDoc is empty at this point
        // because the navigation dropped it, so the fetched document can be stored straight into
        // it.
        if (SUCCEEDED(dlg.m_pBrowserApp->get_Document(&doc)) && doc)
            doc->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&dlg.m_spHtmlDoc));
        read_in_tick = element_value(dlg, L"p");
    };
    // A step is asked again until it returns true, then the next one has its turn; when the last
    // is done DoModal returns IDOK. Steps that act once therefore return true at once, and steps
    // that wait return their condition.
    dlg.steps = {
        [&] { return dlg.documents_completed == 1; },
        [&] {
            // What the user typed, then the submission (a local page that
            // loads at once).
            CComPtr<IDispatch> p;
            CComPtr<IHTMLInputElement> input;
            EXPECT_TRUE(SUCCEEDED(dlg.GetElement(L"p", &p)) && p);
            p->QueryInterface(IID_IHTMLInputElement, reinterpret_cast<void**>(&input));
            // Quotes and a closing script tag would end a script literal early if the text were
            // pasted in unescaped; the last two characters need two and four bytes in UTF-8, so a
            // wrong conversion shows as well.
            CComBSTR typed(L"typed \"phrase\" </script> \u00e9\U0001F600");
            EXPECT_EQ(input->put_value(typed), S_OK);
            // The address differs from dlg.page, so this call arms the timer through
            // OnBeforeNavigate.
            dlg.Navigate(next.c_str());
            return true;
        },
        [&] { return dlg.documents_completed == 2; },
    };
    // An assertion, since the values captured by the steps mean nothing if the dialog ended for
    // another reason.
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(documents_before_tick, 1) << "the next page loaded before the tick";
    EXPECT_EQ(read_in_tick, L"typed \"phrase\" </script> \u00e9\U0001F600");
    EXPECT_EQ(dlg.armed_by, next) << "a file: URL of a path given to Navigate is reported as that path";
}

TEST(HtmlDialog, IdentifiersNameElementsOrCollectionsInDocumentOrder)
{
    PageFolder folder;
    StepDialog dlg;
    dlg.page = folder.write("form.html", form_page);
    dlg.steps = {
        [&] { return dlg.documents_completed == 1; },
        [&] {
            // Members were written into the page when it had loaded: the
            // first engine checked.
            CComPtr<IDispatch> engines;
            // Preset to the opposite of what is expected, here and before the "newwin" lookup, so
            // the checks prove that GetElement writes the flag in both cases.
            BOOL collection = FALSE;
            EXPECT_EQ(dlg.GetElement(L"engine", &engines, &collection), S_OK);
            EXPECT_TRUE(collection);
            CComPtr<IHTMLElementCollection> list;
            EXPECT_EQ(engines->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&list)), S_OK);
            LONG count = 0;
            EXPECT_EQ(list->get_length(&count), S_OK);
            EXPECT_EQ(count, 2);

            // "url" names a hidden input (by name) and a span (by id).
            CComPtr<IDispatch> urls;
            EXPECT_EQ(dlg.GetElement(L"url", &urls), S_OK);
            CComPtr<IHTMLElementCollection> url_list;
            EXPECT_EQ(urls->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&url_list)), S_OK);
            struct row {
                LONG index;
                bool is_input;
            };
            // Document order puts the hidden input at 0 and the span at 1, and only the input
            // offers IHTMLInputElement. The interface query is what tells the two apart.
            for (row r : {row{0, true}, row{1, false}}) {
                VARIANT index, empty;
                VariantInit(&index);
                VariantInit(&empty);
                index.vt = VT_I4;
                index.lVal = r.index;
                CComPtr<IDispatch> item;
                // The second argument is the optional sub-index; an empty variant leaves it out.
                EXPECT_EQ(url_list->item(index, empty, &item), S_OK);
                CComPtr<IHTMLInputElement> input;
                EXPECT_EQ(item && SUCCEEDED(item->QueryInterface(IID_IHTMLInputElement,
                                                                 reinterpret_cast<void**>(&input))),
                          r.is_input)
                    << r.index;
            }
            VARIANT beyond, empty;
            VariantInit(&beyond);
            VariantInit(&empty);
            beyond.vt = VT_I4;
            // One past the last of the two elements. A position outside the collection is a
            // success with a null element, so callers of item have to test the pointer as well as
            // the result.
            beyond.lVal = 2;
            CComPtr<IDispatch> none;
            EXPECT_EQ(url_list->item(beyond, empty, &none), S_OK);
            EXPECT_EQ(none.p, nullptr);

            CComPtr<IDispatch> newwin;
            collection = TRUE;
            EXPECT_EQ(dlg.GetElement(L"newwin", &newwin, &collection), S_OK);
            EXPECT_FALSE(collection);
            // Check boxes and radio buttons share this interface, which is why describe can later
            // use it to recognise both.
            CComPtr<IHTMLOptionButtonElement> box;
            EXPECT_EQ(newwin->QueryInterface(IID_IHTMLOptionButtonElement, reinterpret_cast<void**>(&box)), S_OK);

            CComPtr<IDispatch> missing;
            // A name that finds nothing is a failure, unlike a position outside a collection, and
            // it leaves the out pointer null.
            EXPECT_TRUE(FAILED(dlg.GetElement(L"nothing-by-this-name", &missing)));
            EXPECT_EQ(missing.p, nullptr);
            return true;
        },
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
}

// Each row loads one page and checks whether OnDocumentComplete is called for it. What counts is
// the page after its own load handler ran: one starts empty and is told of, another starts with an
// input, is emptied and is not.
TEST(HtmlDialog, ASoundPageIsToldAsLoadedWithoutBeingAskedAndABrokenOneIsNotTold)
{
    struct row {
        const char* what;
        const char* name;
        const char* text;
        // Whether the dialog is expected to hear that the page has loaded; it also selects how
        // long the step below waits.
        bool told;
    };
    const row rows[] = {
        {"a form", "form.html", form_page, true},
        {"XHTML read as XML", "page.xml",
         "<html xmlns='http://www.w3.org/1999/xhtml'><body><input id='p'/></body></html>", true},
        {"a page its own load handler fills", "filled.html",
         "<!DOCTYPE html><html><body><script>addEventListener('load', function () {"
         " document.body.appendChild(document.createElement('input')); });</script></body></html>",
         true},
        {"a page its own load handler empties", "emptied.html",
         "<!DOCTYPE html><html><body><input id='p'/><script>addEventListener('load', function () {"
         " document.body.textContent = ''; });</script></body></html>",
         false},
        {"an empty page", "empty.html", "", false},
        {"markup that does not parse", "broken.xml",
         "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>a & b</p></body></html>", false},
    };
    for (const row& r : rows) {
        // A new folder and dialog for each row, so documents_completed and scripts_before_complete
        // start from zero.
        PageFolder folder;
        StepDialog dlg;
        dlg.page = folder.write(r.name, r.text);
        // A page the dialog is not told of shows what is wrong with it; a
        // while is given for a wrong notification to come. One it is told
        // of is waited for as long as a loaded machine may take.
        int ticks = 0;
        // Counted in calls of the step. A page that is not told of uses up the whole bound: the
        // 51st call makes ticks 51, which exceeds 50 and ends the dialog. Raising the smaller
        // bound therefore lengthens the test for each such row.
        const int bound = r.told ? 2000 : 50;
        dlg.steps = {[&] { return dlg.documents_completed > 0 || ++ticks > bound; }};
        ASSERT_EQ(dlg.DoModal(), IDOK) << r.what;
        EXPECT_EQ(dlg.documents_completed, r.told ? 1 : 0) << r.what;
        // A dialog that was told nothing keeps the initial zero, so the script count says
        // something only for the told rows. Zero there means the layer evaluated no script between
        // commit and completion.
        if (r.told) {
            EXPECT_EQ(dlg.scripts_before_complete, 0u) << r.what;
        }
    }
}

// A dialog that exchanges its members with the page the way the search
// dialog does.
class FormDialog : public StepDialog {
public:
    // The position of the checked button among those named "engine"; it also serves as the
    // position of the matching address among the "url" inputs.
    LONG engine = 0;
    // Two bits rather than a plain flag: 1 is checked and 2 is indeterminate, so 3 is both.
    int newwin = 0;
    CString phrase;

protected:
    // Runs in both directions: UpdateData(FALSE) writes the members to the page and
    // UpdateData(TRUE) reads them back, with pDX carrying the direction. It also runs when the
    // page has loaded, so the members' initial values reach the page first.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_DHtml_Radio(pDX, L"engine", engine);
        DDX_DHtml_CheckBox(pDX, L"newwin", newwin);
        DDX_DHtml_ElementText(pDX, L"p", DISPID_A_VALUE, phrase);
    }
};

// Shows page in dlg and, once it has loaded, runs check on each row in turn
// inside the dialog.
template <class Row, std::size_t N, class Check>
void check_rows_on_page(StepDialog& dlg, const std::wstring& page, const Row (&rows)[N], Check check)
{
    // Compared with N at the end, which shows that the step reached every row. A fatal assertion
    // inside check leaves only that call, so its row is still counted.
    std::size_t checked = 0;
    dlg.page = page;
    dlg.steps = {
        [&] { return dlg.documents_completed == 1; },
        [&] {
            // All rows run within one step on the same loaded page, so what one row changes is
            // what the next one finds.
            for (const Row& r : rows) {
                check(r);
                ++checked;
            }
            return true;
        },
    };
    // A fatal failure here returns from this helper only; the calling test goes on to whatever it
    // checks afterwards.
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(checked, N);
}

// Scripts run by what f does.
template <class F>
unsigned long scripts_of(F f)
{
    // The counter is a running total that names no dialog, so only the difference across f tells
    // anything.
    const unsigned long start = ui::script_evaluations();
    f();
    return ui::script_evaluations() - start;
}

// Nested main loops run by what f does, waiting for the page.
template <class F>
unsigned long waits_of(F f)
{
    const unsigned long start = ui::script_waits();
    f();
    return ui::script_waits() - start;
}

// The variant holds a plain integer and owns nothing, so callers can pass it as a temporary
// without clearing it.
VARIANT position(LONG i)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = i;
    return v;
}

// The value of the input at position at among those that id names.
std::wstring input_value_at(CDHtmlDialog& dlg, const wchar_t* id, LONG at)
{
    CComPtr<IDispatch> named, item;
    CComPtr<IHTMLElementCollection> list;
    CComPtr<IHTMLInputElement> input;
    VARIANT none;
    VariantInit(&none);
    CComBSTR value;
    // Each call needs the pointer the one before it filled in, and the chain stops at the first
    // failure. The separate test of item covers a position outside the collection, which succeeds
    // with a null element.
    if (FAILED(dlg.GetElement(id, &named)) || FAILED(named.QueryInterface(IID_IHTMLElementCollection, &list)) ||
        FAILED(list->item(position(at), none, &item)) || !item ||
        FAILED(item.QueryInterface(IID_IHTMLInputElement, &input)) || FAILED(input->get_value(&value)))
        return L"<failed>";
    return std::wstring(value.m_str ? value.m_str : L"", value.Length());
}

// Each address carries its own position, "u0" to "u2", so the text read back shows which input was
// reached.
const char* const three_engine_page = R"(<!DOCTYPE html><html><body><form action="next.html">
<input type="radio" name="engine"/><input type="radio" name="engine"/><input type="radio" name="engine"/>
<input type="hidden" name="url" value="u0"/><input type="hidden" name="url" value="u1"/>
<input type="hidden" name="url" value="u2"/>
<input type="checkbox" id="newwin"/><input type="text" id="p"/>
</form></body></html>)";

// Each row writes its members, spoils them, reads them back and then fetches the chosen engine's
// address, counting scripts at each stage. Values and script counts are checked together, since a
// right value obtained by an extra script also counts as a failure.
TEST(HtmlDialog, WritingTheFormTakesOneScriptAndReadingItWithThePrefixOneWhicheverEngineIsChosen)
{
    struct row {
        LONG engine;
        int newwin;
        const wchar_t* phrase;
    };
    // Between them the rows take each of the three engines, all four combinations of the two
    // newwin bits, an empty phrase, a percent sign and text beyond ASCII.
    const row rows[] = {{0, 0, L"a b%c"}, {1, 2, L"\u00e9t\u00e9 \U0001F600"}, {2, 3, L""}, {2, 1, L"x"}};
    PageFolder folder;
    FormDialog dlg;
    check_rows_on_page(dlg, folder.write("form.html", three_engine_page), rows, [&](const row& r) {
        dlg.engine = r.engine;
        dlg.newwin = r.newwin;
        dlg.phrase = r.phrase;
        EXPECT_EQ(scripts_of([&] { EXPECT_TRUE(dlg.UpdateData(FALSE)); }), 1u) << "writing, engine " << r.engine;
        // Values that no row holds, so a member the exchange failed to read would stand out
        // instead of still matching what was just written.
        dlg.engine = 7;
        dlg.newwin = 9;
        dlg.phrase = L"not read";
        // One snapshot of the page answers the exchange's reads, and the
        // prefix read right after it, as the search reads them.
        EXPECT_EQ(scripts_of([&] { EXPECT_TRUE(dlg.UpdateData(TRUE)); }), 1u) << "reading, engine " << r.engine;
        EXPECT_EQ(dlg.engine, r.engine);
        EXPECT_EQ(dlg.newwin, r.newwin) << r.engine;
        EXPECT_EQ(std::wstring(dlg.phrase), r.phrase) << r.engine;
        std::wstring prefix;
        // This has to follow the reading exchange directly. The snapshot answers only for that
        // moment, and a write or a later turn of the loop in between would cost another script.
        EXPECT_EQ(scripts_of([&] { prefix = input_value_at(dlg, L"url", dlg.engine); }), 0u) << r.engine;
        EXPECT_EQ(prefix, L"u" + std::to_wstring(r.engine));
    });
}

// A page that changes its form all the time, as fast as its own event loop
// goes: at its k-th change the engine k % 3 is checked, the new-window box
// is checked when k is odd, the phrase is k, and the i-th address "u<i>@k".
const char* const changing_page = R"(<!DOCTYPE html><html><body><form action="next.html">
<input type="radio" name="engine"/><input type="radio" name="engine"/><input type="radio" name="engine"/>
<input type="hidden" name="url"/><input type="hidden" name="url"/><input type="hidden" name="url"/>
<input type="checkbox" id="newwin"/><input type="text" id="p"/>
</form><script>
var k = 0, channel = new MessageChannel();
channel.port1.onmessage = function () {
  k++;
  document.getElementsByName("engine")[k % 3].checked = true;
  var urls = document.getElementsByName("url");
  for (var i = 0; i < urls.length; i++) urls[i].value = "u" + i + "@" + k;
  document.getElementById("newwin").checked = k % 2 === 1;
  document.getElementById("p").value = String(k);
  channel.port2.postMessage(0);
};
channel.port2.postMessage(0);
</script></body></html>)";

// Everything the page shows is derived from one counter, so values taken at two different moments
// contradict each other. Twelve exchanges are collected inside the dialog and compared after it
// has closed.
TEST(HtmlDialog, TheSearchsReadsSeeOneMomentOfAPageThatKeepsChanging)
{
    struct exchange {
        LONG engine;
        int newwin;
        std::wstring phrase, prefix;
        unsigned long scripts, waits;
    };
    constexpr std::size_t exchanges = 12;
    std::vector<exchange> read;
    std::wstring held_later;
    unsigned long held_scripts = 0;
    // Kept beyond the exchange that found it, so the last step can read it after its snapshot has
    // gone out of date.
    CComPtr<IHTMLInputElement> held;
    PageFolder folder;
    FormDialog dlg;
    dlg.page = folder.write("changing.html", changing_page);
    dlg.steps = {
        [&] { return dlg.documents_completed == 1; },
        // One exchange a tick, as the search reads the form and then the
        // selected engine's address; the page changes in between.
        [&] {
            exchange e{};
            const unsigned long scripts = ui::script_evaluations();
            // The script count is taken around the wait count, so both cover the same pair of
            // reads.
            e.waits = waits_of([&] {
                EXPECT_TRUE(dlg.UpdateData(TRUE));
                // Uses the engine just read. If the page were asked again here, the address would
                // carry a later change number than the phrase.
                e.prefix = input_value_at(dlg, L"url", dlg.engine);
            });
            e.scripts = ui::script_evaluations() - scripts;
            e.engine = dlg.engine;
            e.newwin = dlg.newwin;
            e.phrase = std::wstring(dlg.phrase);
            // The members written as the page loaded (an empty phrase)
            // stand until the page's next change: nothing to compare yet.
            if (e.phrase.empty())
                return false;
            // Done once, for the first exchange that is kept, and after its counts were taken, so
            // this extra lookup does not show up in them.
            if (read.empty()) {
                CComPtr<IDispatch> p;
                if (SUCCEEDED(dlg.GetElement(L"p", &p)) && p)
                    p.QueryInterface(IID_IHTMLInputElement, &held);
            }
            read.push_back(e);
            return read.size() == exchanges;
        },
        // An element the snapshot handed out, read in a later turn of the
        // loop (the next tick), asks the page again.
        [&, next_tick = false]() mutable {
            // The first call only marks that a tick has passed. The flag lives in the stored
            // closure, which is why the lambda is mutable and the next call sees it set.
            if (!next_tick) {
                next_tick = true;
                return false;
            }
            CComBSTR value;
            // If no element was held, no script runs and held_later stays empty, and the checks at
            // the end fail.
            held_scripts = scripts_of([&] {
                if (held && SUCCEEDED(held->get_value(&value)))
                    held_later.assign(value.m_str ? value.m_str : L"", value.Length());
            });
            return true;
        },
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(read.size(), exchanges);
    long last = 0;
    for (const exchange& e : read) {
        const std::string at = "phrase " + std::string(e.phrase.begin(), e.phrase.end());
        // Text that is not a number gives 0, which the assertion after this rejects; the page's
        // first change is number 1.
        const long k = std::wcstol(e.phrase.c_str(), nullptr, 10);
        ASSERT_GT(k, 0) << at;
        // Equality is allowed, because two ticks may fall within the same change of the page.
        EXPECT_GE(k, last) << at;
        last = k;
        // At change 7, for example, engine 7 % 3 = 1 is checked, newwin is 1 because 7 is odd, the
        // phrase is "7" and the address is "u1@7".
        EXPECT_EQ(e.engine, k % 3) << at;
        EXPECT_EQ(e.newwin, static_cast<int>(k % 2)) << at;
        EXPECT_EQ(e.prefix, L"u" + std::to_wstring(e.engine) + L"@" + e.phrase) << at;
        // One script and one wait for the form and the address together, so the address came out
        // of the snapshot that the exchange took.
        EXPECT_EQ(e.scripts, 1u) << at;
        EXPECT_EQ(e.waits, 1u) << at;
    }
    EXPECT_EQ(held_scripts, 1u);
    // last is the change number of the final exchange. The later read must not be older than that,
    // as it would be if the first exchange's snapshot had answered it.
    EXPECT_GE(std::wcstol(held_later.c_str(), nullptr, 10), last);
}

// The web processes this process started, stopped by a signal while the
// object lives and continued when it goes: a page that answers nothing,
// however long it is waited for.
class StoppedWebProcesses {
public:
    StoppedWebProcesses()
    {
        // With an error code passed in, a /proc that cannot be opened gives an empty range instead
        // of an exception; count() then stays 0 and the tests report it.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string pid = entry.path().filename().string();
            // Only directories with purely numeric names are processes; /proc holds other entries
            // beside them.
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            // "<pid> (<name>) <state> <parent> ...": the name may hold blanks
            // and is cut short, so the program is told by its command line.
            const auto close = line.rfind(')');
            // A process may end between the listing and the reading; its line is then empty and it
            // is passed over.
            if (close == std::string::npos)
                continue;
            // Starting after the last parenthesis, the rest reads like " S 1234 ...". The state is
            // extracted only to step over it to the parent's id.
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            long ppid = 0;
            rest >> state >> ppid;
            std::ifstream cmdline(entry.path() / "cmdline");
            std::string program;
            // Arguments in cmdline are separated by null characters, so reading up to the first
            // one gives the program's path.
            std::getline(cmdline, program, '\0');
            const std::string wanted = "/WebKitWebProcess";
            // The slash is part of the comparison, so only a file of exactly this name matches, in
            // whatever directory it lies. The length is tested first because the subtraction would
            // wrap around for a shorter path.
            const bool web_process = program.size() >= wanted.size() &&
                                     program.compare(program.size() - wanted.size(), wanted.size(), wanted) == 0;
            // Only direct children of the test are stopped; web processes that belong to other
            // programs on the machine are left running.
            if (web_process && ppid == getpid()) {
                const pid_t child = static_cast<pid_t>(std::stol(pid));
                // Only processes the signal reached are remembered, so the destructor continues
                // just those.
                if (kill(child, SIGSTOP) == 0)
                    m_stopped.push_back(child);
            }
        }
    }
    ~StoppedWebProcesses()
    {
        // A process left stopped could not serve its page again, and the reload that one of the
        // tests expects depends on it.
        for (pid_t child : m_stopped)
            kill(child, SIGCONT);
    }
    // Zero means no process was found, and then the page still answers; the tests assert on this
    // count before judging their reads.
    std::size_t count() const { return m_stopped.size(); }

private:
    std::vector<pid_t> m_stopped;
};

// The exchange and the prefix read are made while the page's process is stopped. The first read
// runs into the bound, and the others have to fail from that same result instead of each waiting
// anew.
TEST(HtmlDialog, APageThatDoesNotAnswerIsWaitedForOnceByTheSearchsReads)
{
    PageFolder folder;
    FormDialog dlg;
    std::size_t stopped = 0;
    unsigned long scripts = 0, waits = 0;
    std::wstring prefix;
    // A single row whose value is ignored; it makes the helper run the check once, inside the
    // dialog, when the page has loaded.
    const int once[] = {0};
    check_rows_on_page(dlg, folder.write("form.html", three_engine_page), once, [&](int) {
        dlg.phrase = L"not read";
        // Constructed before the reads and destroyed when the check returns, so the process runs
        // again before the dialog goes on.
        StoppedWebProcesses hung;
        stopped = hung.count();
        scripts = scripts_of([&] {
            waits = waits_of([&] {
                dlg.UpdateData(TRUE);
                prefix = input_value_at(dlg, L"url", 0);
            });
        });
    });
    ASSERT_GT(stopped, 0u) << "no web process of this test's to stop";
    // The snapshot's bound passed once; every read of that moment then
    // failed without asking the page again.
    EXPECT_EQ(scripts, 1u);
    EXPECT_EQ(waits, 1u);
    // The phrase was set to "not read" beforehand, so an empty one shows that the exchange itself
    // cleared it.
    EXPECT_EQ(std::wstring(dlg.phrase), L"") << "an unreadable phrase is empty";
    EXPECT_EQ(prefix, L"<failed>");
}

// A dialog that reads its phrase box as it hears that its page has loaded,
// as the search dialog does; the first time with the page's process stopped.
class CompletionReadDialog : public StepDialog {
public:
    // One result per completed document: the first taken with the process stopped, the second
    // after the page was loaded again.
    std::vector<HRESULT> phrase_box_reads;
    std::size_t stopped = 0;

protected:
    void OnDocumentComplete(LPDISPATCH pDisp, LPCWSTR szUrl) override
    {
        // The base goes first, so its own writes to the page are made while the process still
        // answers and only the lookup below meets the stopped one.
        StepDialog::OnDocumentComplete(pDisp, szUrl);
        // Declared outside the condition so the process stays stopped until this method returns;
        // an object inside the if block would continue it before the lookup.
        std::optional<StoppedWebProcesses> hung;
        if (phrase_box_reads.empty()) {
            hung.emplace();
            stopped = hung->count();
        }
        CComPtr<IDispatch> phrase;
        const HRESULT hr = GetElement(L"p", &phrase);
        // A success without an element is recorded as a failure, so it cannot pass for the S_OK
        // expected of the second read.
        phrase_box_reads.push_back(SUCCEEDED(hr) && !phrase ? E_NOINTERFACE : hr);
    }
};

// The test itself asks for no second navigation, so a second entry in phrase_box_reads can only
// come from the page having been loaded again after the unanswered read.
TEST(HtmlDialog, AReadThePageLeavesUnansweredAsItLoadsIsNoMissingElementAndThePageLoadsAgain)
{
    PageFolder folder;
    CompletionReadDialog dlg;
    dlg.page = folder.write("form.html", form_page);
    // Until the second read is done: the dialog ending while a read waits
    // would end its page too.
    dlg.steps = {
        [&] { return dlg.phrase_box_reads.size() == 2; },
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_GT(dlg.stopped, 0u) << "no web process of this test's to stop";
    // Unanswered, the read tells of a document gone, not of an element the
    // page lacks; the page loaded again then answers it.
    ASSERT_EQ(dlg.phrase_box_reads.size(), 2u);
    EXPECT_EQ(dlg.phrase_box_reads[0], RPC_E_DISCONNECTED);
    EXPECT_EQ(dlg.phrase_box_reads[1], S_OK);
}

// A dialog whose exchange is whatever the test gives it.
class ExchangeDialog : public StepDialog {
public:
    // Empty while the page loads, when the base already runs an exchange, and set by a test only
    // around its own UpdateData call.
    std::function<void(CDataExchange*)> exchange;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        // Calling an empty std::function throws, and the exchange at load time comes before a test
        // has set one.
        if (exchange)
            exchange(pDX);
    }
};

// One write of the exchange, as the dialog's members would ask for it.
std::function<void(CDataExchange*)> radio(const wchar_t* id, LONG value)
{
    // The exchange function takes its value by reference, and what a plain lambda captures is
    // const, hence the local copy. The id is captured as a pointer, so it has to outlive the
    // returned function; the tests pass literals.
    return [=](CDataExchange* pDX) {
        LONG v = value;
        DDX_DHtml_Radio(pDX, id, v);
    };
}

// The value uses the same bits as FormDialog::newwin: 1 for checked, 2 for indeterminate.
std::function<void(CDataExchange*)> check_box(const wchar_t* id, int value)
{
    return [=](CDataExchange* pDX) {
        int v = value;
        DDX_DHtml_CheckBox(pDX, id, v);
    };
}

std::function<void(CDataExchange*)> text(const wchar_t* id, const wchar_t* value,
                                         DISPID dispid = DISPID_A_VALUE)
{
    return [=](CDataExchange* pDX) {
        CString v(value);
        DDX_DHtml_ElementText(pDX, id, dispid, v);
    };
}

// What the layer reads of the element at (or the only one) that id names:
// "c<checked><indeterminate>" for a check box or radio button, "=<value>"
// for anything else with a value, "-" without one; "<none>" when nothing is
// there.
std::wstring describe(CDHtmlDialog& dlg, const wchar_t* id, LONG at)
{
    CComPtr<IDispatch> named, element;
    if (FAILED(dlg.GetElement(id, &named)) || !named)
        return L"<none>";
    CComPtr<IHTMLElementCollection> list;
    // Whether the name gave several elements is decided by asking for the collection interface;
    // for a single element the position is ignored.
    if (SUCCEEDED(named.QueryInterface(IID_IHTMLElementCollection, &list))) {
        VARIANT none;
        VariantInit(&none);
        if (FAILED(list->item(position(at), none, &element)) || !element)
            return L"<none>";
    } else {
        element = named;
    }
    CComPtr<IHTMLOptionButtonElement> button;
    // Asked before the value, because check boxes and radio buttons are to be described by their
    // state.
    if (SUCCEEDED(element.QueryInterface(IID_IHTMLOptionButtonElement, &button))) {
        VARIANT_BOOL checked = VARIANT_FALSE, indeterminate = VARIANT_FALSE;
        if (FAILED(button->get_checked(&checked)) || FAILED(button->get_indeterminate(&indeterminate)))
            return L"<failed>";
        // "c10" is thus checked and not indeterminate, and "c01" the reverse.
        return std::wstring(L"c") + (checked ? L"1" : L"0") + (indeterminate ? L"1" : L"0");
    }
    VARIANT value;
    VariantInit(&value);
    DISPPARAMS no_args{nullptr, nullptr, 0, 0};
    const HRESULT hr =
        element->Invoke(DISPID_A_VALUE, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &no_args, &value, nullptr, nullptr);
    std::wstring described = L"-";
    // A span has no value property, so the call fails and the "-" stays, while an empty text box
    // gives "=". The two must differ for a test to tell a missing value from an empty one.
    if (SUCCEEDED(hr) && value.vt == VT_BSTR)
        described = L"=" + std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
    // The caller owns the string that the call returned; clearing the variant frees it.
    VariantClear(&value);
    return described;
}

// Every control of writes_page, by identifier and position.
struct control {
    const wchar_t* id;
    LONG at;
};
// controls_of looks at these entries only, so a control added to writes_page needs a line here or
// changes to it go unnoticed.
const control writes_page_controls[] = {
    {L"g", 0}, {L"g", 1}, {L"g", 2}, {L"one", 0}, {L"boxes", 0}, {L"boxes", 1}, {L"c", 0},
    {L"s", 0}, {L"t", 0}, {L"ta", 0}, {L"twice", 0}, {L"twice", 1}, {L"f", 0}, {L"sel", 0},
};

// "g" names two radio buttons and a span, "boxes" two check boxes, "twice"
// two text inputs (one by name, one by id); "one" is a lone radio button.
const char* const writes_page = R"(<!DOCTYPE html><html><body><form action="next.html">
<input type="radio" name="g" id="g0" checked="checked"/><input type="radio" name="g" id="g1"/><span id="g">g</span>
<input type="radio" name="one"/>
<input type="checkbox" name="boxes"/><input type="checkbox" name="boxes"/><input type="checkbox" id="c"/>
<span id="s">no value</span><input type="text" id="t" value="start"/><textarea id="ta">area</textarea>
<input type="text" name="twice"/><input type="text" id="twice"/><input type="file" id="f"/>
<select id="sel"><option value="a">a</option><option value="b">b</option></select>
</form></body></html>)";

// Keys join identifier and position, so the second radio button is "g#1". Comparing whole maps
// also catches a write that landed on a control it was not meant for.
std::map<std::wstring, std::wstring> controls_of(CDHtmlDialog& dlg)
{
    std::map<std::wstring, std::wstring> state;
    for (const control& c : writes_page_controls)
        state[std::wstring(c.id) + L"#" + std::to_wstring(c.at)] = describe(dlg, c.id, c.at);
    return state;
}

// For each row the state of every listed control is taken first, the expected changes are laid
// over it, and the page is compared with the result after one writing exchange.
TEST(HtmlDialog, TheExchangesWritesAreMadeAsOneScriptInTheirOrderOnWhatTheirNamesFind)
{
    using changes = std::map<std::wstring, std::wstring>;
    struct row {
        const char* what;
        std::vector<std::function<void(CDataExchange*)>> writes;
        changes expected; // of the controls, against the state before the row
        // One script is expected even where no control changes, since the names are looked up in
        // the page; only an exchange with nothing to make needs none.
        unsigned long scripts = 1;
    };
    // The rows share one page, so their order matters. The first moves the check from g#0 to g#1.
    // When a later row checks g#0 and then g#1, the group ends as it began, and only the text box
    // is listed as changed.
    const row rows[] = {
        {"a radio button by its position among those the name gives", {radio(L"g", 1)},
         {{L"g#0", L"c00"}, {L"g#1", L"c10"}}},
        {"the name's element at that position is no button", {radio(L"g", 2)}, {}},
        {"positions outside the group", {radio(L"g", -1), radio(L"g", 3)}, {}},
        {"a radio exchange on a name that gives one element", {radio(L"one", 0)}, {}},
        {"checked and indeterminate from the bits", {check_box(L"c", 3)}, {{L"c#0", L"c11"}}},
        {"both cleared", {check_box(L"c", 0)}, {{L"c#0", L"c00"}}},
        {"a check box exchange on a name that gives several", {check_box(L"boxes", 1)}, {}},
        {"a lone radio button takes a check box exchange", {check_box(L"one", 1)}, {{L"one#0", L"c10"}}},
        {"an element that is no button", {check_box(L"s", 1)}, {}},
        {"text with quotes, markup and characters beyond ASCII",
         {text(L"t", L"a \"b\" </script> \u00e9\U0001F600")}, {{L"t#0", L"=a \"b\" </script> \u00e9\U0001F600"}}},
        {"a text area", {text(L"ta", L"two\nlines")}, {{L"ta#0", L"=two\nlines"}}},
        {"a selection takes the value of one of its options", {text(L"sel", L"b")}, {{L"sel#0", L"=b"}}},
        {"an element without a value, a name that gives several, nothing named",
         {text(L"s", L"x"), text(L"twice", L"x"), text(L"missing", L"x")}, {}},
        {"a property other than the value: nothing to make", {text(L"t", L"other", DISPID_A_VALUE + 1)}, {}, 0},
        {"in the order asked for: the last of one element's writes stands",
         {radio(L"g", 0), radio(L"g", 1), text(L"t", L"first"), text(L"t", L"second"), check_box(L"c", 1),
          check_box(L"c", 0)},
         {{L"t#0", L"=second"}}},
        {"a write the page refuses (a file input's value) leaves the others made",
         {radio(L"g", 0), text(L"f", L"/etc/passwd"), text(L"t", L"after")},
         {{L"g#0", L"c10"}, {L"g#1", L"c00"}, {L"f#0", L"="}, {L"t#0", L"=after"}}},
    };
    PageFolder folder;
    ExchangeDialog dlg;
    check_rows_on_page(dlg, folder.write("writes.html", writes_page), rows, [&](const row& r) {
        changes expected = controls_of(dlg);
        for (const auto& [id, state] : r.expected) {
            // Indexing the map with a mistyped key would quietly add an entry; this names the
            // mistake instead and leaves the row.
            ASSERT_TRUE(expected.count(id)) << r.what << ": " << std::string(id.begin(), id.end());
            expected[id] = state;
        }
        // The function refers to the row and to local state, so it is taken away again right after
        // the update; a later exchange would otherwise repeat these writes.
        dlg.exchange = [&](CDataExchange* pDX) {
            for (const auto& write : r.writes)
                write(pDX);
        };
        EXPECT_EQ(scripts_of([&] { EXPECT_TRUE(dlg.UpdateData(FALSE)); }), r.scripts) << r.what;
        dlg.exchange = nullptr;
        EXPECT_EQ(controls_of(dlg), expected) << r.what;
    });
}

// The read takes place inside the exchange, right after the write was asked for. Gathering writes
// into one script must not delay them past such a read.
TEST(HtmlDialog, WhatTheExchangeReadsAfterItsWritesSeesThem)
{
    PageFolder folder;
    ExchangeDialog dlg;
    std::wstring read_within, read_after;
    const control only[] = {{L"t", 0}};
    check_rows_on_page(dlg, folder.write("writes.html", writes_page), only, [&](const control&) {
        dlg.exchange = [&](CDataExchange* pDX) {
            text(L"t", L"written")(pDX);
            read_within = describe(dlg, L"t", 0);
        };
        EXPECT_TRUE(dlg.UpdateData(FALSE));
        dlg.exchange = nullptr;
        read_after = describe(dlg, L"t", 0);
    });
    EXPECT_EQ(read_within, L"=written");
    EXPECT_EQ(read_after, L"=written");
}

// The dialog is made to hold the first page's document while the second is on screen. Both pages
// have a control "t", so a write that ignored the difference would land on the wrong page and be
// seen.
TEST(HtmlDialog, AnExchangeWithADocumentNoLongerShownWritesNothing)
{
    PageFolder folder;
    ExchangeDialog dlg;
    dlg.page = folder.write("writes.html", writes_page);
    const std::wstring next = folder.write(
        "next.html", "<!DOCTYPE html><html><body><input type='text' id='t' value='next'/></body></html>");
    CComPtr<IHTMLDocument2> first;
    // Starts at a count that is not expected, so the zero checked at the end must have been
    // measured.
    unsigned long scripts = 99;
    std::wstring after;
    dlg.steps = {
        [&] { return dlg.documents_completed == 1; },
        [&] {
            // The reference keeps the first document's object alive across the navigation, which
            // replaces the dialog's own.
            first = dlg.m_spHtmlDoc;
            dlg.Navigate(next.c_str());
            return true;
        },
        [&] { return dlg.documents_completed == 2; },
        [&] {
            CComPtr<IHTMLDocument2> shown = dlg.m_spHtmlDoc;
            dlg.m_spHtmlDoc = first;
            dlg.exchange = text(L"t", L"for the first page");
            // The update still reports success; that nothing was written shows only in the script
            // count and in the page.
            scripts = scripts_of([&] { EXPECT_TRUE(dlg.UpdateData(FALSE)); });
            dlg.exchange = nullptr;
            // Put back before describe runs, so that its lookup goes to the page being shown.
            dlg.m_spHtmlDoc = shown;
            after = describe(dlg, L"t", 0);
            return true;
        },
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(scripts, 0u);
    EXPECT_EQ(after, L"=next");
}

// The value property of an element, read or written by dispatch id as the
// text exchange does it.
HRESULT get_value_property(IDispatch* element, std::wstring* value)
{
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const HRESULT hr = element->Invoke(DISPID_A_VALUE, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, &result,
                                       nullptr, nullptr);
    // On failure, or for a result that is not text, the caller's string is left as it was, so
    // callers start with an empty one.
    if (SUCCEEDED(hr) && result.vt == VT_BSTR)
        value->assign(result.bstrVal, SysStringLen(result.bstrVal));
    VariantClear(&result);
    return hr;
}

HRESULT put_value_property(IDispatch* element, const std::wstring& value)
{
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // Allocated by length, so the text is passed on whole whatever characters it holds.
    text.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    // COM expects the new value of a property put as a named argument with this dispatch id, so
    // the arguments count one value and one name.
    DISPID put = -3;
    DISPPARAMS args{&text, &put, 1, 1};
    const HRESULT hr = element->Invoke(DISPID_A_VALUE, IID_IDispatch, 0, DISPATCH_PROPERTYPUT, &args, nullptr,
                                       nullptr, nullptr);
    // Arguments remain the caller's after the call, so the string is freed here.
    VariantClear(&text);
    return hr;
}

const char* const kinds_page = R"(<!DOCTYPE html><html><body><form action="next.html">
<input type="text" id="t" value="start"/><input type="number" id="n" value="1"/>
<textarea id="ta">area</textarea><span id="s">no value</span>
<input type="radio" name="r" checked="checked"/><input type="radio" name="r"/>
<input type="checkbox" id="c"/>
</form></body></html>)";

// A lookup brings the element's state with it, and a write brings back what the page made of it,
// so the read that follows is answered without a script. The number input shows why the written
// text cannot simply be remembered.
TEST(HtmlDialog, ReadsAfterALookupOrAWriteNeedNoScriptAndSeeWhatThePageHolds)
{
    struct row {
        const wchar_t* id;
        // Empty means the element is read just as it was looked up, with no write before.
        std::optional<std::wstring> write;
        // The write's result is compared only in rows that write; in the others it is a filler.
        HRESULT written, read;
        std::wstring value;
    };
    // A number input accepts the write of "abc" but holds an empty value afterwards, while "12"
    // stays. Rows for the same element build on each other, as the page is loaded once.
    const row rows[] = {
        {L"t", std::nullopt, S_OK, S_OK, L"start"},
        {L"t", L"x \"y\" \u00e9\U0001F600", S_OK, S_OK, L"x \"y\" \u00e9\U0001F600"},
        {L"n", L"abc", S_OK, S_OK, L""}, // what the page made of the write
        {L"n", L"12", S_OK, S_OK, L"12"},
        {L"ta", std::nullopt, S_OK, S_OK, L"area"},
        {L"ta", L"two\nlines", S_OK, S_OK, L"two\nlines"},
        {L"s", std::nullopt, S_OK, DISP_E_MEMBERNOTFOUND, L""},
        {L"s", L"x", DISP_E_MEMBERNOTFOUND, DISP_E_MEMBERNOTFOUND, L""},
    };
    PageFolder folder;
    StepDialog dlg;
    check_rows_on_page(dlg, folder.write("kinds.html", kinds_page), rows, [&](const row& r) {
        const std::string what = r.write ? "after a write" : "as looked up";
        CComPtr<IDispatch> element;
        EXPECT_EQ(scripts_of([&] { dlg.GetElement(r.id, &element); }), 1u) << what;
        ASSERT_TRUE(element);
        if (r.write) {
            // Preset to a result no row expects, so a call that never took place cannot look like
            // a success.
            HRESULT written = E_UNEXPECTED;
            EXPECT_EQ(scripts_of([&] { written = put_value_property(element, *r.write); }), 1u) << what;
            EXPECT_EQ(written, r.written) << what;
        }
        HRESULT read = E_UNEXPECTED;
        std::wstring value;
        EXPECT_EQ(scripts_of([&] { read = get_value_property(element, &value); }), 0u) << what;
        EXPECT_EQ(read, r.read) << what;
        EXPECT_EQ(value, r.value) << what;
    });
}

// Several elements are held at once. A write to one refreshes what is known of that element, while
// another has to be asked again because the page may have changed it in response.
TEST(HtmlDialog, AfterAWriteOtherElementsAreAskedAgainAndAnOldDocumentsElementsFail)
{
    PageFolder folder;
    StepDialog dlg;
    dlg.page = folder.write("kinds.html", kinds_page);
    const std::wstring next =
        folder.write("next.html", "<!DOCTYPE html><html><body><input id='t' value='next'/></body></html>");
    // Held outside the steps because text is read once more after the page it came from has been
    // replaced.
    CComPtr<IHTMLOptionButtonElement> first, second, box;
    CComPtr<IHTMLInputElement> text;
    struct read {
        const char* what;
        HRESULT hr;
        VARIANT_BOOL flag;
        unsigned long scripts;
    };
    std::vector<read> reads;
    // Records the result, the flag and the number of scripts for each read, to be compared in
    // order after the dialog has closed.
    auto flag_of = [&](const char* what, IHTMLOptionButtonElement* e, bool indeterminate) {
        read r{what, E_UNEXPECTED, VARIANT_FALSE, 0};
        r.scripts =
            scripts_of([&] { r.hr = indeterminate ? e->get_indeterminate(&r.flag) : e->get_checked(&r.flag); });
        reads.push_back(r);
    };
    // Starts as a success, so the failure checked at the end can only come from the read after the
    // navigation.
    HRESULT after_navigation = S_OK;
    dlg.steps = {
        [&] { return dlg.documents_completed == 1; },
        [&] {
            CComPtr<IDispatch> group, item0, item1, c, t;
            CComPtr<IHTMLElementCollection> radios;
            VARIANT none;
            VariantInit(&none);
            EXPECT_EQ(dlg.GetElement(L"r", &group), S_OK);
            EXPECT_EQ(group.QueryInterface(IID_IHTMLElementCollection, &radios), S_OK);
            EXPECT_EQ(radios->item(position(0), none, &item0), S_OK);
            EXPECT_EQ(radios->item(position(1), none, &item1), S_OK);
            item0.QueryInterface(IID_IHTMLOptionButtonElement, &first);
            item1.QueryInterface(IID_IHTMLOptionButtonElement, &second);
            EXPECT_EQ(dlg.GetElement(L"c", &c), S_OK);
            c.QueryInterface(IID_IHTMLOptionButtonElement, &box);
            EXPECT_EQ(dlg.GetElement(L"t", &t), S_OK);
            t.QueryInterface(IID_IHTMLInputElement, &text);
            // Keeps the calls below off null pointers. No second page is then asked for, so the
            // next step is not met and the test fails at DoModal.
            if (!first || !second || !box || !text)
                return true;
            flag_of("first as looked up", first, false);
            EXPECT_EQ(second->put_checked(VARIANT_TRUE), S_OK);
            // The browser unchecked the first: what the lookup said of it
            // no longer counts.
            flag_of("first after the second was checked", first, false);
            // The write brought this element's own new state with it, so no script is needed,
            // unlike for the first button.
            flag_of("second after its write", second, false);
            EXPECT_EQ(box->put_indeterminate(VARIANT_TRUE), S_OK);
            flag_of("box indeterminate after its write", box, true);
            flag_of("box checked after its write", box, false);
            dlg.Navigate(next.c_str());
            return true;
        },
        [&] { return dlg.documents_completed == 2; },
        [&] {
            if (text) {
                CComBSTR value;
                after_navigation = text->get_value(&value);
            }
            return true;
        },
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // In the order of the flag_of calls above; a call added there needs its entry here at the same
    // place.
    const read expected[] = {
        {"first as looked up", S_OK, VARIANT_TRUE, 0},
        {"first after the second was checked", S_OK, VARIANT_FALSE, 1},
        {"second after its write", S_OK, VARIANT_TRUE, 0},
        {"box indeterminate after its write", S_OK, VARIANT_TRUE, 0},
        {"box checked after its write", S_OK, VARIANT_FALSE, 0},
    };
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(reads.size(), std::size(expected));
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].hr, expected[i].hr) << expected[i].what;
        EXPECT_EQ(reads[i].flag, expected[i].flag) << expected[i].what;
        EXPECT_EQ(reads[i].scripts, expected[i].scripts) << expected[i].what;
    }
    EXPECT_EQ(after_navigation, E_FAIL) << "an element of a document no longer shown";
}

class LifecycleDialog : public CDialog {
public:
    LifecycleDialog() : CDialog(test_dialog_id) {}
    // The window's events in the order they came, with its condition at that moment, compared as a
    // whole after the dialog has closed.
    std::vector<std::string> events;
    int ticks = 0;

protected:
    BOOL OnInitDialog() override
    {
        // The same id twice: the second replaces the first, which would
        // not tick within the test's bound.
        SetTimer(7, 100000, nullptr);
        // Were the first timer still the one in force, the tick would be due after 100 seconds,
        // well past the watchdog's 30.
        SetTimer(7, 30, nullptr);
        // Ends the dialog with a result other than IDOK if the expected ticks do not come, so the
        // test fails instead of hanging.
        SetTimer(watchdog_timer, 30000, nullptr);
        return TRUE;
    }
    void OnShowWindow(BOOL show, UINT)
    {
        // The message comes before the window is on screen, so the visibility noted for the first
        // show is "hidden".
        events.push_back(std::string("show ") + (show ? "1" : "0") + (IsWindowVisible() ? " visible" : " hidden"));
    }
    void OnDestroy()
    {
        // Noted before the base handler runs, to show that the window handle is still valid while
        // the message is handled.
        events.push_back(std::string("destroy") + (IsWindow(m_hWnd) ? " exists" : " gone"));
        CDialog::OnDestroy();
    }
    void OnTimer(UINT_PTR id)
    {
        if (id == watchdog_timer) {
            EndDialog(gave_up);
        } else if (id == 7) {
            ++ticks;
            // At 30 milliseconds a tick, a timer that was not killed would come up to about ten
            // times more before the sentinel's 300 are over, and ticks would show it.
            KillTimer(7);
            // A sentinel well after a second tick of 7 would have come.
            SetTimer(8, 300, nullptr);
        } else if (id == 8) {
            EndDialog(IDOK);
        }
    }
    DECLARE_MESSAGE_MAP()
};

// These handlers are not virtual overrides: without its entry in this map, a method of the class
// is not called for its message.
BEGIN_MESSAGE_MAP(LifecycleDialog, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Dialog, ShowAndDestroyReachTheMapAndATimerIdIsReplaced)
{
    LifecycleDialog dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.ticks, 1);
    // The list is compared whole, so an additional show or hide message as the dialog ends would
    // fail the test too.
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"show 1 hidden", "destroy exists"}));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, PlacementSetAtFirstShowIsWhereTheWindowAppears)
{
    zembra_test::stepping_dialog<CDialog> dlg(test_dialog_id);
    WINDOWPLACEMENT read{};
    BOOL got = FALSE;
    // The placement is given at the first show, before the steps see the window, so it decides
    // where the window appears and not where it moves later.
    dlg.on_first_show = [&] {
        // The length member stays zero, since in MFC CWnd's SetWindowPlacement fills it in.
        WINDOWPLACEMENT wp{};
        wp.showCmd = SW_SHOWNORMAL;
        // Left and top plus a size of 350 by 180, which gives the right edge 451 and the bottom
        // edge 257 checked at the end.
        wp.rcNormalPosition = RECT{101, 77, 101 + 350, 77 + 180};
        dlg.SetWindowPlacement(&wp);
    };
    // Once the window is on screen at its place.
    dlg.steps = {[&] {
        // The step is asked again until the window is visible and reports the wanted corner, which
        // allows for a display that places it a little later.
        if (!dlg.IsWindowVisible())
            return false;
        got = dlg.GetWindowPlacement(&read);
        return got && read.rcNormalPosition.left == 101 && read.rcNormalPosition.top == 77;
    }};
    // Not a fatal check, so the placement last read is still compared and printed if the dialog
    // gave up.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(got);
    EXPECT_EQ(read.length, sizeof(WINDOWPLACEMENT));
    EXPECT_EQ(read.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(read.rcNormalPosition.left, 101);
    EXPECT_EQ(read.rcNormalPosition.top, 77);
    EXPECT_EQ(read.rcNormalPosition.right, 451);
    EXPECT_EQ(read.rcNormalPosition.bottom, 257);
}

} // namespace


int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Comes after the test library has taken its own options out of the arguments, and needs a
    // display to connect to; the dialogs cannot be created before it.
    gtk_init(&argc, &argv);
    // The count has to match the number of entries in templates.
    ui::register_dialog_templates(templates, 1);
    return RUN_ALL_TESTS();
}
