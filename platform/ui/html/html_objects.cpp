// The page's objects as the dialog sees them: the browser, the document,
// element collections and elements. Each is a small reference-counted handle;
// elements live in a per-document list of the layer's own script world,
// which the page's scripts cannot see, and every access checks that the
// document it came from is still the one shown.
//
// A lookup brings back, with each element, what the dialog reads of it, and
// reads are answered from that while it holds (see stamp). A data exchange
// that reads the form goes further: one snapshot of every element that an
// identifier can name answers all its lookups and reads, and the dialog's
// reads right after it (see snapshot_page), so that they see one moment of
// the page at the cost of one round trip.
#include "html/html_view.h"
#include "html/page_scripts.h"
#include "text/js_text.h"
#include "text/lookup_text.h"
#include "win/window_object.h"

#include <cstdlib>
#include <vector>

namespace ui {

namespace {

// Bounds the wait for one script, not for one call into the layer: a call that first has to flush
// deferred writes runs two scripts, so it can block for up to 10 seconds.
constexpr guint script_timeout_ms = 5000;

unsigned long evaluations = 0;
unsigned long waits = 0;

// A failure reaches the caller as E_FAIL and nothing more; the log keeps
// why, for developers (G_MESSAGES_DEBUG=zembra). Never with page contents:
// they are the user's.
HRESULT failed(const char* why)
{
    g_debug("%s; the caller gets E_FAIL", why);
    return E_FAIL;
}

// A read the page could not answer (it went away, or gave no answer within
// the bound) says nothing of what the page holds: the caller hears that the
// document is disconnected, as of a server gone, not that it lacks the
// element.
HRESULT unanswered(page_link& link, const char* why)
{
    ++link.unanswered_reads;
    g_debug("%s; the caller gets RPC_E_DISCONNECTED", why);
    return RPC_E_DISCONNECTED;
}

// Shared by run_script, which waits, and on_script_done, which may come after the waiting has
// timed out. Neither side can know whether the other is finished, so each holds one of the two
// references and the last to let go deletes it.
struct script_wait {
    // Null once run_script has stopped waiting; a late callback then finds no loop to quit.
    GMainLoop* loop = nullptr;
    // Stays empty when the script failed or returned something other than a string; an empty
    // string is an answer.
    std::optional<std::string> result;
    bool done = false;
    int refs = 2; // the waiter and the callback
};

void release_wait(script_wait* w)
{
    if (--w->refs == 0)
        delete w;
}

// Runs from the main context when the web process has answered. It must finish the call and
// release its reference even when nobody waits any more, or the wait record and the result would
// leak.
void on_script_done(GObject* source, GAsyncResult* res, gpointer data)
{
    auto* w = static_cast<script_wait*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
    if (value) {
        if (jsc_value_is_string(value)) {
            char* text = jsc_value_to_string(value);
            w->result = text ? text : "";
            g_free(text);
        } else {
            g_debug("a page script of the layer answered with no text");
        }
        g_object_unref(value);
    }
    if (error) // its message may quote the script, and with it what the user typed
        g_debug("a page script of the layer failed (%s, code %d)", g_quark_to_string(error->domain), error->code);
    g_clear_error(&error);
    w->done = true;
    if (w->loop)
        g_main_loop_quit(w->loop);
    release_wait(w);
}

// Quits the loop without touching the wait record: done stays false, and that is how run_script
// tells a timeout from an answer.
gboolean on_script_timeout(gpointer data)
{
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
}

// Gives out the elements a lookup body put in found, and answers them as
// parse_lookup reads it.
const char* const lookup_tail =
    "var described=[];for(var j=0;j<found.length;j++){elementTokens.elements.push(found[j]);"
    "described.push(describeElement(found[j],elementTokens.elements.length-1));}"
    "return elementTokens.documentId+'|'+described.join(',');";

// An answer as the element scripts name it (ELEMENT_ANSWER of
// js/script_helpers.js).
const char* script_name(element_answer answer)
{
    switch (answer) {
    case element_answer::done:
        return "ELEMENT_ANSWER.done";
    case element_answer::no_such_property:
        return "ELEMENT_ANSWER.noSuchProperty";
    case element_answer::document_gone:
        return "ELEMENT_ANSWER.documentGone";
    }
    return "";
}

// What js/write_members.js answers for a write that failed in the page
// (its WRITE_ANSWER.failed).
constexpr char write_answer_failed = 'e';

// The turn of the main loop a snapshot was taken in: over once the loop
// dispatches anything else, which may be what changes the page (a key
// press, a page script's event, a request of the desktop's).
struct moment {
    bool over = false;
};

// When a description of elements was taken: the document then shown and the
// writes made through the layer until then, and for a snapshot's the turn
// of the main loop. While all are the same, the description stands for the
// page: the dialog reads right after it looks up, and any write of ours may
// change more than its own element (checking a radio button unchecks the
// others of its group).
struct stamp {
    unsigned generation;
    unsigned long writes;
    std::shared_ptr<const moment> within = nullptr; // none: not from a snapshot
};

stamp stamp_now(const page_link& link) { return {link.generation, link.writes}; }

bool still_holds(const page_link& link, const stamp& taken)
{
    return link.view && link.generation == taken.generation && link.writes == taken.writes &&
           !(taken.within && taken.within->over);
}

// Ends the moment at the loop's next dispatch: a high priority goes before
// whatever else that dispatch would run.
void end_moment_at_next_dispatch(const std::shared_ptr<moment>& m)
{
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) {
            (*static_cast<std::shared_ptr<moment>*>(data))->over = true;
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<moment>(m), [](gpointer data) { delete static_cast<std::shared_ptr<moment>*>(data); });
}

} // namespace

// The page's named elements at one moment, as snapshot_page took them; not
// answered when the page gave no answer within the bound.
struct page_snapshot {
    bool answered;
    std::string docid;
    std::vector<named_element> elements;
    stamp taken;
};

namespace {

// The link's snapshot, while it holds.
const page_snapshot* holding_snapshot(const page_link& link)
{
    return link.snapshot && still_holds(link, link.snapshot->taken) ? link.snapshot.get() : nullptr;
}

#define COM_REFCOUNT                                                                                \
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refCount; }                                  \
    ULONG STDMETHODCALLTYPE Release() override                                                      \
    {                                                                                               \
        const ULONG left = --m_refCount;                                                              \
        if (left == 0)                                                                              \
            delete this;                                                                            \
        return left;                                                                                \
    }                                                                                               \
    ULONG m_refCount = 1;

class element_object final : public IHTMLInputElement, public IHTMLOptionButtonElement, public IHTMLElement {
public:
    element_object(std::shared_ptr<page_link> link, std::string docid, element_state state, stamp taken)
        : m_link(std::move(link)), m_docid(std::move(docid)), m_token(state.token), m_kind(state.kind),
          m_state(std::move(state)), m_taken(taken)
    {
    }
    virtual ~element_object() = default;

    COM_REFCOUNT

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IDispatch)
            *ppv = static_cast<IDispatch*>(static_cast<IHTMLInputElement*>(this));
        else if (riid == IID_IHTMLInputElement &&
                 (m_kind == element_kind::input || m_kind == element_kind::check_box_or_radio))
            *ppv = static_cast<IHTMLInputElement*>(this);
        else if (riid == IID_IHTMLOptionButtonElement && m_kind == element_kind::check_box_or_radio)
            *ppv = static_cast<IHTMLOptionButtonElement*>(this);
        else if (riid == IID_IHTMLElement)
            *ppv = static_cast<IHTMLElement*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    // Late-bound access to the value and nothing else; the flags are reached through the typed
    // interfaces. When both get and put are set in wFlags, the get wins.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO*, UINT*) override
    {
        if (dispIdMember != static_cast<DISPID>(DISPID_A_VALUE))
            return DISP_E_MEMBERNOTFOUND;
        if (wFlags & DISPATCH_PROPERTYGET) {
            BSTR value = nullptr;
            const HRESULT hr = read_value(&value);
            if (FAILED(hr))
                return hr;
            // The string read_value allocated passes to the caller with the variant; a caller that
            // wants no result leaves it to be freed here.
            if (pVarResult) {
                VariantInit(pVarResult);
                pVarResult->vt = VT_BSTR;
                pVarResult->bstrVal = value;
            } else {
                SysFreeString(value);
            }
            return S_OK;
        }
        if (wFlags & DISPATCH_PROPERTYPUT) {
            if (!pDispParams || pDispParams->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            const VARIANT& v = pDispParams->rgvarg[0];
            if (v.vt != VT_BSTR)
                return DISP_E_TYPEMISMATCH;
            return write_value(v.bstrVal);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE put_value(BSTR v) override { return write_value(v); }
    HRESULT STDMETHODCALLTYPE get_value(BSTR* p) override
    {
        if (!p)
            return E_POINTER;
        *p = nullptr;
        return read_value(p);
    }
    HRESULT STDMETHODCALLTYPE select() override
    {
        const auto done = status(write("if(typeof e.select!=='function')" +
                                       state_script(element_answer::no_such_property) + "e.select();"));
        return done == element_answer::done               ? S_OK
               : done == element_answer::no_such_property ? DISP_E_MEMBERNOTFOUND
                                                          : write_failed(done);
    }
    HRESULT STDMETHODCALLTYPE put_checked(VARIANT_BOOL v) override { return write_flag("checked", v); }
    HRESULT STDMETHODCALLTYPE get_checked(VARIANT_BOOL* p) override { return read_flag(&element_state::checked, p); }
    HRESULT STDMETHODCALLTYPE put_indeterminate(VARIANT_BOOL v) override { return write_flag("indeterminate", v); }
    HRESULT STDMETHODCALLTYPE get_indeterminate(VARIANT_BOOL* p) override
    {
        return read_flag(&element_state::indeterminate, p);
    }

    // Asked of the page each time: attributes are not in the snapshot, and
    // a script of the page may change them.
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR strAttributeName, LONG lFlags, VARIANT* AttributeValue) override
    {
        if (!AttributeValue)
            return E_POINTER;
        VariantInit(AttributeValue);
        if (!strAttributeName || lFlags != 0)
            return E_INVALIDARG;
        const std::wstring name(strAttributeName, SysStringLen(strAttributeName));
        const auto answer = run("var a=e.getAttribute(" + js_string_literal(name) + ");return " +
                                script_name(element_answer::done) + "+(a===null?\"-\":\"s\"+hexUtf16(a));");
        if (status(answer) != element_answer::done)
            return failed(status(answer) == element_answer::document_gone
                              ? "reading an attribute of a document no longer shown"
                              : "reading an attribute found no answer in the page");
        if (answer->size() < 2 || (*answer)[1] == '-') {
            AttributeValue->vt = VT_NULL;
            return S_OK;
        }
        const auto text = decode_utf16_hex(answer->substr(2));
        if (!text)
            return failed("reading an attribute found no answer in the page");
        AttributeValue->vt = VT_BSTR;
        AttributeValue->bstrVal = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
        return AttributeValue->bstrVal ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::optional<std::string> run(const std::string& body)
    {
        const std::string gone = std::string("return ") + script_name(element_answer::document_gone) + ";";
        return run_script(
            m_link, "if(elementTokens.documentId!==" + js_string_literal(std::wstring(m_docid.begin(), m_docid.end())) +
                        ")" + gone + "var e=elementTokens.elements[" + std::to_string(m_token) + "];if(!e)" + gone +
                        body);
    }

    // What an element script's answer begins with; nothing for no answer,
    // or one that begins with none of them.
    static std::optional<element_answer> status(const std::optional<std::string>& answer)
    {
        if (!answer || answer->empty())
            return std::nullopt;
        switch (const auto first = static_cast<element_answer>((*answer)[0])) {
        case element_answer::done:
        case element_answer::no_such_property:
        case element_answer::document_gone:
            return first;
        }
        return std::nullopt;
    }

    // What the page said of the element, as of taken, from an answer
    // "k<element>" (done) or "n<element>" (the element has no such
    // property); false when the answer is neither.
    bool take_state(const std::optional<std::string>& answer, stamp taken)
    {
        const auto first = status(answer);
        if (first != element_answer::done && first != element_answer::no_such_property)
            return false;
        auto state = parse_element_state(answer->substr(1));
        if (!state || state->token != m_token)
            return false;
        m_state = std::move(*state);
        m_taken = taken;
        return true;
    }

    // What a snapshot holding for the element's document says of it.
    bool from_snapshot()
    {
        const page_snapshot* snapshot = holding_snapshot(*m_link);
        if (!snapshot || !snapshot->answered || snapshot->docid != m_docid)
            return false;
        for (const named_element& e : snapshot->elements) {
            if (e.state.token == m_token) {
                m_state = e.state;
                m_taken = snapshot->taken;
                return true;
            }
        }
        return false;
    }

    std::string state_script(element_answer status = element_answer::done) const
    {
        return std::string("return ") + script_name(status) + "+describeElement(e," + std::to_string(m_token) + ");";
    }

    // The element as the page holds it: the description at hand while it
    // holds, else asked for again.
    HRESULT current_state(const element_state** out)
    {
        *out = &m_state;
        if (still_holds(*m_link, m_taken))
            return S_OK;
        if (from_snapshot())
            return S_OK;
        const stamp taken = stamp_now(*m_link);
        const auto answer = run(state_script());
        if (take_state(answer, taken))
            return S_OK;
        return failed(status(answer) == element_answer::document_gone
                          ? "reading an element of a document no longer shown"
                          : "reading an element found no answer in the page");
    }

    // Tells a missing value property (no value in the description) from an empty value, which
    // gives an allocated string of length 0. The caller owns the string.
    HRESULT read_value(BSTR* out)
    {
        const element_state* state = nullptr;
        if (const HRESULT hr = current_state(&state); FAILED(hr))
            return hr;
        if (!state->value)
            return DISP_E_MEMBERNOTFOUND;
        *out = SysAllocStringLen(state->value->data(), static_cast<UINT>(state->value->size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT read_flag(bool element_state::*flag, VARIANT_BOOL* p)
    {
        if (!p)
            return E_POINTER;
        const element_state* state = nullptr;
        if (const HRESULT hr = current_state(&state); FAILED(hr))
            return hr;
        *p = state->*flag ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // Runs change on the element. Every description taken before no longer
    // holds; the element's own answer after the change does, so a read that
    // follows sees what the page made of the write.
    std::optional<std::string> write(const std::string& change)
    {
        // The order matters: counting the write first outdates every earlier description, and the
        // stamp taken next then matches only what this script reports. With 7 writes so far,
        // descriptions stamped 7 stop holding and this element's new one is stamped 8. If the
        // script fails, the old description stays but no longer holds, so the next read goes to
        // the page.
        ++m_link->writes;
        const stamp taken = stamp_now(*m_link);
        auto answer = run(change + state_script());
        take_state(answer, taken);
        return answer;
    }

    static HRESULT write_failed(std::optional<element_answer> status)
    {
        return failed(status == element_answer::document_gone ? "writing an element of a document no longer shown"
                                                              : "writing an element found no answer in the page");
    }

    HRESULT write_value(BSTR v)
    {
        const std::wstring text(v ? v : L"", SysStringLen(v));
        const auto done = status(write("if(!('value' in e))" + state_script(element_answer::no_such_property) +
                                       "e.value=" + js_string_literal(text) + ";"));
        return done == element_answer::done               ? S_OK
               : done == element_answer::no_such_property ? DISP_E_MEMBERNOTFOUND
                                                          : write_failed(done);
    }

    HRESULT write_flag(const char* name, VARIANT_BOOL v)
    {
        const auto done = status(write(std::string("e.") + name + "=" + (v ? "true" : "false") + ";"));
        return done == element_answer::done ? S_OK : write_failed(done);
    }

    std::shared_ptr<page_link> m_link;
    std::string m_docid;
    long m_token;
    element_kind m_kind; // as the lookup found it; it decides the interfaces offered
    element_state m_state;
    stamp m_taken;
};

// What a lookup script gave: nothing, the element, or a collection.
HRESULT make_result(const std::shared_ptr<page_link>& link, const std::string& docid,
                    const std::vector<element_state>& found, stamp taken, bool single_as_element,
                    IDispatch** pdisp);

class collection_object final : public IHTMLElementCollection {
public:
    // Without refs: the document's collection of all elements.
    collection_object(std::shared_ptr<page_link> link, unsigned generation)
        : m_link(std::move(link)), m_generation(generation), m_all(true)
    {
    }
    collection_object(std::shared_ptr<page_link> link, std::string docid, std::vector<element_state> found,
                      stamp taken)
        : m_link(std::move(link)), m_docid(std::move(docid)), m_found(std::move(found)), m_taken(taken),
          m_all(false)
    {
    }
    virtual ~collection_object() = default;

    COM_REFCOUNT

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!(riid == IID_IDispatch || riid == IID_IHTMLElementCollection))
            return E_NOINTERFACE;
        *ppv = static_cast<IHTMLElementCollection*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE get_length(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        if (!m_all) {
            *p = static_cast<LONG>(m_found.size());
            return S_OK;
        }
        if (!current())
            return no_longer_shown();
        auto r = run_script(m_link, "return String(document.getElementsByTagName('*').length);");
        if (!r)
            return unanswered(*m_link, "counting the document's elements found no answer in the page");
        *p = std::atol(r->c_str());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT index, IDispatch** pdisp) override
    {
        if (!pdisp)
            return E_POINTER;
        *pdisp = nullptr;
        std::optional<long> position = integer(name);
        if (position) {
            if (!m_all) {
                if (*position < 0 || *position >= static_cast<long>(m_found.size()))
                    return S_OK;
                return make_result(m_link, m_docid, {m_found[static_cast<std::size_t>(*position)]}, m_taken, true,
                                   pdisp);
            }
            if (!current())
                return no_longer_shown();
            return lookup("var found=[],e=document.getElementsByTagName('*')[" + std::to_string(*position) +
                              "];if(e)found.push(e);",
                          std::nullopt, pdisp);
        }
        if (name.vt != VT_BSTR)
            return E_INVALIDARG;
        if (!m_all)
            return E_NOTIMPL; // named lookups are offered on the document's collection
        if (!current())
            return no_longer_shown();
        const std::wstring id(name.bstrVal ? name.bstrVal : L"", SysStringLen(name.bstrVal));
        if (const page_snapshot* snapshot = holding_snapshot(*m_link); snapshot && !id.empty()) {
            // A page that did not answer the snapshot within the bound is
            // not waited for again by each read.
            if (!snapshot->answered)
                return unanswered(*m_link, "an element lookup of a page that gave its snapshot no answer");
            return answer(snapshot->docid, named_by(snapshot->elements, id), snapshot->taken, integer(index), pdisp);
        }
        return lookup("var found=elementsNamed(" + js_string_literal(id) + ");", integer(index), pdisp);
    }

private:
    // Takes integer variants only and converts nothing: the string "2" is not position 2 but an
    // identifier to look up, and an empty variant means that no index was given.
    static std::optional<long> integer(const VARIANT& v)
    {
        switch (v.vt) {
        case VT_I4:
            return v.lVal;
        case VT_I2:
            return v.iVal;
        case VT_INT:
            return v.intVal;
        case VT_UI4:
            return static_cast<long>(v.ulVal);
        case VT_UINT:
            return static_cast<long>(v.uintVal);
        case VT_UI2:
            return v.uiVal;
        case VT_I1:
            return v.cVal;
        case VT_UI1:
            return v.bVal;
        default:
            return std::nullopt;
        }
    }

    bool current() const { return m_link->view && m_link->generation == m_generation; }
    HRESULT no_longer_shown() const { return unanswered(*m_link, "the document's elements were asked for after it went"); }

    HRESULT lookup(const std::string& body, std::optional<long> index, IDispatch** pdisp)
    {
        const stamp taken = stamp_now(*m_link);
        auto r = run_script(m_link, body + lookup_tail);
        if (!r)
            return unanswered(*m_link, "an element lookup found no answer in the page");
        auto found = parse_lookup(*r);
        if (!found)
            return failed("an element lookup's answer could not be read");
        return answer(found->docid, found->elements, taken, index, pdisp);
    }

    // What a named lookup found: all of it, or the one at index.
    HRESULT answer(const std::string& docid, const std::vector<element_state>& found, const stamp& taken,
                   std::optional<long> index, IDispatch** pdisp)
    {
        if (index) {
            if (*index < 0 || *index >= static_cast<long>(found.size()))
                return S_OK;
            return make_result(m_link, docid, {found[static_cast<std::size_t>(*index)]}, taken, true, pdisp);
        }
        return make_result(m_link, docid, found, taken, true, pdisp);
    }

    std::shared_ptr<page_link> m_link;
    unsigned m_generation = 0;
    std::string m_docid;
    std::vector<element_state> m_found;
    stamp m_taken{};
    bool m_all;
};

// Hands over a new object with its single reference. For an empty result it leaves *pdisp
// untouched, so the caller must have set it to null beforehand.
HRESULT make_result(const std::shared_ptr<page_link>& link, const std::string& docid,
                    const std::vector<element_state>& found, stamp taken, bool single_as_element,
                    IDispatch** pdisp)
{
    if (found.empty())
        return S_OK;
    if (found.size() == 1 && single_as_element)
        *pdisp = static_cast<IHTMLInputElement*>(new element_object(link, docid, found[0], taken));
    else
        *pdisp = new collection_object(link, docid, found, taken);
    return S_OK;
}

class document_object final : public IHTMLDocument2 {
public:
    document_object(std::shared_ptr<page_link> link, unsigned generation)
        : m_link(std::move(link)), m_generation(generation)
    {
    }
    virtual ~document_object() = default;

    COM_REFCOUNT

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!(riid == IID_IDispatch || riid == IID_IHTMLDocument2))
            return E_NOINTERFACE;
        *ppv = static_cast<IHTMLDocument2*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** p) override
    {
        if (!p)
            return E_POINTER;
        *p = nullptr;
        if (!m_link->view || m_link->generation != m_generation)
            return unanswered(*m_link, "the elements of a document no longer shown were asked for");
        *p = new collection_object(m_link, m_generation);
        return S_OK;
    }

    const std::shared_ptr<page_link>& link() const { return m_link; }
    bool shown() const { return m_link->view && m_link->generation == m_generation; }

private:
    std::shared_ptr<page_link> m_link;
    unsigned m_generation;
};

// Keeps the entry (none: nothing to write) for doc; false when doc is none
// of the layer's.
bool defer_write(IHTMLDocument2* doc, std::optional<std::string> entry)
{
    // Recognises the layer's own documents by their type; any other implementation of the
    // interface, or null, gives false.
    auto* document = dynamic_cast<document_object*>(doc);
    if (!document)
        return false;
    if (!entry)
        return true;
    if (!document->shown()) {
        g_debug("a member was to be written into a document no longer shown; nothing is written");
        return true;
    }
    page_link& l = *document->link();
    // All entries share one deferred_generation, so leftovers must go before the number is
    // changed; otherwise they would be written into the new document.
    if (!l.deferred.empty() && l.deferred_generation != l.generation)
        l.deferred.clear(); // for a document gone meanwhile
    l.deferred_generation = l.generation;
    l.deferred.push_back(std::move(*entry));
    // What the layer holds of the page's elements may no longer be so.
    ++l.writes;
    return true;
}

// Makes the deferred writes, in order, as one script.
void make_deferred_writes(const std::shared_ptr<page_link>& link)
{
    std::vector<std::string> writes;
    writes.swap(link->deferred);
    if (writes.empty())
        return;
    if (!link->view || link->generation != link->deferred_generation) {
        g_debug("members were to be written into a document no longer shown; nothing is written");
        return;
    }
    std::string list = "[";
    for (const std::string& entry : writes)
        list += (list.size() > 1 ? "," : "") + entry;
    list += "]";
    const auto answer = run_script(link, page_script("write_members.js", {{"WRITES", list}}));
    if (!answer)
        g_debug("the members' writes found no answer in the page");
    else if (answer->find(write_answer_failed) != std::string::npos)
        g_debug("writing a member failed in the page (%s)", answer->c_str());
}

} // namespace

bool defer_radio_write(IHTMLDocument2* doc, const std::wstring& name, long position)
{
    return defer_write(doc, "[\"r\"," + js_string_literal(name) + "," + std::to_string(position) + "]");
}

bool defer_check_box_write(IHTMLDocument2* doc, const std::wstring& name, bool checked, bool indeterminate)
{
    return defer_write(doc, "[\"c\"," + js_string_literal(name) + "," + (checked ? "true" : "false") + "," +
                                (indeterminate ? "true" : "false") + "]");
}

// The result says whether the document is the layer's, not whether something will be written:
// another property gives true for such a document and queues nothing.
bool defer_value_write(IHTMLDocument2* doc, const std::wstring& name, bool value_property, const std::wstring& text)
{
    if (!value_property)
        return defer_write(doc, std::nullopt);
    return defer_write(doc, "[\"v\"," + js_string_literal(name) + "," + js_string_literal(text) + "]");
}

void run_deferred_writes(IHTMLDocument2* doc)
{
    if (auto* document = dynamic_cast<document_object*>(doc))
        make_deferred_writes(document->link());
}

bool snapshot_page(IHTMLDocument2* doc)
{
    auto* document = dynamic_cast<document_object*>(doc);
    if (!document)
        return false;
    const std::shared_ptr<page_link>& link = document->link();
    if (!document->shown() || holding_snapshot(*link))
        return true; // a document gone finds nothing, as its lookups do
    link->snapshot.reset();
    // The writes asked for before come first (run_script makes them), and
    // count as made already.
    auto now = std::make_shared<moment>();
    stamp taken = stamp_now(*link);
    taken.within = now;
    // The one script of the exchange is waited for: the search reads the
    // form in a timer tick, and the dialog reads synchronously as the MFC
    // program does, so its answer must be here before the first read
    // returns.
    const auto answer = run_script(link, page_script("snapshot_elements.js"));
    // The moment begins once the answer is here, and ends at the next
    // dispatch of the loop; what the wait dispatched came before it.
    end_moment_at_next_dispatch(now);
    if (!answer) {
        g_debug("the snapshot of the page found no answer; its reads fail");
        if (still_holds(*link, taken))
            link->snapshot = std::make_shared<page_snapshot>(page_snapshot{false, {}, {}, std::move(taken)});
        return true;
    }
    auto parsed = parse_snapshot(*answer);
    if (!parsed) {
        g_debug("the snapshot of the page could not be read; its reads ask the page one by one");
        return true;
    }
    if (!still_holds(*link, taken)) {
        g_debug("the page changed while its snapshot was taken; its reads ask the page one by one");
        return true;
    }
    link->snapshot = std::make_shared<page_snapshot>(
        page_snapshot{true, std::move(parsed->docid), std::move(parsed->elements), std::move(taken)});
    return true;
}

// The root of the objects handed out. Navigation goes to the html_view, the document comes from
// the shared link. As html_view makes this object before its web view, Navigate can succeed, with
// the target kept for later, while get_Document still fails for want of a view.
class browser_object final : public IWebBrowser2 {
public:
    browser_object(std::shared_ptr<page_link> link, html_view* view) : m_link(std::move(link)), m_view(view) {}
    virtual ~browser_object() = default;

    COM_REFCOUNT

    void detach() { m_view = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!(riid == IID_IDispatch || riid == IID_IWebBrowser2))
            return E_NOINTERFACE;
        *ppv = static_cast<IWebBrowser2*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                                       VARIANT* Headers) override
    {
        // Optional arguments count as absent when the pointer is null or the variant is empty or
        // null. A real frame name, post data or headers are turned down rather than dropped, while
        // Flags is ignored.
        auto given = [](VARIANT* v) { return v && v->vt != VT_EMPTY && v->vt != VT_NULL; };
        if (given(TargetFrameName) || given(PostData) || given(Headers))
            return E_NOTIMPL;
        (void)Flags;
        if (!URL)
            return failed("a navigation was asked for with no URL");
        if (!m_view || !m_view->navigate(std::wstring(URL, SysStringLen(URL))))
            return failed("a navigation was asked for with no view");
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** ppDisp) override
    {
        if (!ppDisp)
            return E_POINTER;
        *ppDisp = nullptr;
        if (!m_link->view)
            return failed("the document was asked for with no view");
        // No document has been committed yet: S_FALSE passes a SUCCEEDED test, so the caller has
        // to check for the null pointer as well.
        if (m_link->generation == 0)
            return S_FALSE;
        *ppDisp = new document_object(m_link, m_link->generation);
        return S_OK;
    }

private:
    std::shared_ptr<page_link> m_link;
    // Not owned. The view must call detach_browser_object before it goes, as its destructor does,
    // because callers may hold this object for longer.
    html_view* m_view;
};

std::optional<std::string> run_script(const std::shared_ptr<page_link>& link, const std::string& body)
{
    if (!link || !link->view) {
        g_debug("no page script can run: the view is gone");
        return std::nullopt;
    }
    // Whatever the script reads or writes comes after the writes asked for
    // before it.
    if (!link->deferred.empty())
        make_deferred_writes(link);
    static const std::string helpers = page_script("script_helpers.js");
    const std::string script = "(function(){\n" + helpers + body + "\n})()";
    ++evaluations;
    auto* wait = new script_wait;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    wait->loop = loop;
    webkit_web_view_evaluate_javascript(link->view, script.c_str(), static_cast<gssize>(script.size()), "zembra",
                                        nullptr, nullptr, on_script_done, wait);
    if (!wait->done) {
        GSource* timeout = g_timeout_source_new(script_timeout_ms);
        g_source_set_callback(timeout, on_script_timeout, loop, nullptr);
        g_source_attach(timeout, nullptr);
        ++waits;
        g_main_loop_run(loop);
        g_source_destroy(timeout);
        g_source_unref(timeout);
    }
    wait->loop = nullptr;
    g_main_loop_unref(loop);
    if (!wait->done)
        g_debug("a page script of the layer gave no answer within %u ms", script_timeout_ms);
    std::optional<std::string> result = wait->done ? wait->result : std::nullopt;
    release_wait(wait);
    return result;
}

unsigned long script_evaluations() { return evaluations; }
unsigned long script_waits()
{
    return waits;
}

// The caller owns the one reference and must release it; view is kept as a plain pointer until
// detach_browser_object clears it.
IWebBrowser2* make_browser_object(std::shared_ptr<page_link> link, html_view* view)
{
    return new browser_object(std::move(link), view);
}

void detach_browser_object(IWebBrowser2* browser)
{
    if (auto* b = dynamic_cast<browser_object*>(browser))
        b->detach();
}

} // namespace ui
