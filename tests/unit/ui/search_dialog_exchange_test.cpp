// The search dialog's data exchange (engine radios, new-window box, phrase)
// against a page model that implements the document interfaces the way the
// page contract describes them.
#include "SearchDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Raised and lowered by the constructor and destructor of counted, and checked after each test of
// the fixture. Nothing resets it, so an object leaked in one test also fails the tests that run
// after it in the same process.
int g_live_objects = 0; // fake page objects not yet released

// The state lives here and not in the COM objects, which are made anew for each lookup. A test can
// therefore prepare elements before the dialog sees them and inspect them after the dialog is
// gone.
struct fake_element {
    std::wstring id = {};
    std::wstring name = {};
    char kind = 0; // 'r' radio, 'c' check box, 't' text input, 'h' hidden input, 'd' div (no value)
    std::wstring value = {};
    bool checked = false;
    bool indeterminate = false;
    // Raised by the put_ methods only. Fields a test sets directly, and radios unchecked because
    // another in their group was checked, do not count.
    int writes = 0; // property writes of any kind
};

using fake_page = std::vector<fake_element>;

// Reference counting for the fakes. The destructor is virtual because Release deletes through this
// base, and the derived members, with their share of the page, must go too.
template <class Base>
class counted : public Base {
public:
    counted() { ++g_live_objects; }
    virtual ~counted() { --g_live_objects; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because m_refs no longer exists once the object has deleted itself.
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

private:
    // The creator holds the first reference. Methods that hand out a new object therefore pass it
    // on without AddRef, and the receiver must release it.
    ULONG m_refs = 1;
};

// A view of one page entry, by index. Two wrappers of the same entry are distinct objects but read
// and write the same state.
class element final : public counted<IHTMLInputElement>, public IHTMLOptionButtonElement {
public:
    element(std::shared_ptr<fake_page> page, std::size_t index) : m_page(std::move(page)), m_index(index) {}

    // Both interface bases declare AddRef and Release. Overriding them here sends calls through
    // either interface to the single count in counted.
    ULONG STDMETHODCALLTYPE AddRef() override { return counted<IHTMLInputElement>::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return counted<IHTMLInputElement>::Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        // The kind decides which interfaces exist: a radio or check box has both, a text or hidden
        // input only the input interface, and a 'd' element nothing beyond IDispatch.
        const char kind = e().kind;
        if (iid == IID_IDispatch || (iid == IID_IHTMLInputElement && kind != 'd'))
            *ppv = static_cast<IHTMLInputElement*>(this);
        else if (iid == IID_IHTMLOptionButtonElement && (kind == 'r' || kind == 'c'))
            *ppv = static_cast<IHTMLOptionButtonElement*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override
    {
        // Late binding knows the value property alone. A 'd' element refuses even that, which is
        // how the "p without value" row gets an element that is found but cannot be read.
        if (id != static_cast<DISPID>(DISPID_A_VALUE) || e().kind == 'd')
            return DISP_E_MEMBERNOTFOUND;
        if (flags & DISPATCH_PROPERTYGET) {
            // VariantInit does not free what the variant held before. The string put in afterwards
            // belongs to the caller.
            VariantInit(result);
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocStringLen(e().value.data(), static_cast<UINT>(e().value.size()));
            return S_OK;
        }
        // Whatever is not a property get is taken as a put: exactly one argument, already a BSTR,
        // since no conversion is attempted.
        if (!params || params->cArgs != 1 || params->rgvarg[0].vt != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        return put_value(params->rgvarg[0].bstrVal);
    }
    HRESULT STDMETHODCALLTYPE put_value(BSTR v) override
    {
        // The length comes from the BSTR itself, so a null character inside the text does not cut
        // it short.
        e().value.assign(v, SysStringLen(v));
        ++e().writes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_value(BSTR* p) override
    {
        *p = SysAllocStringLen(e().value.data(), static_cast<UINT>(e().value.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE select() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_checked(VARIANT_BOOL v) override
    {
        // Clears the whole group, this button included, before the line below sets it. The
        // siblings' writes stay as they were, so a test can tell a button the dialog wrote from
        // one the group rule unchecked.
        if (v && e().kind == 'r') // radio group exclusivity, as a browser does it
            for (auto& other : *m_page)
                if (other.kind == 'r' && other.name == e().name)
                    other.checked = false;
        // Any nonzero value counts as true, not just VARIANT_TRUE, which is -1.
        e().checked = v != VARIANT_FALSE;
        ++e().writes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_checked(VARIANT_BOOL* p) override
    {
        *p = e().checked ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_indeterminate(VARIANT_BOOL v) override
    {
        e().indeterminate = v != VARIANT_FALSE;
        ++e().writes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_indeterminate(VARIANT_BOOL* p) override
    {
        *p = e().indeterminate ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    // Looked up by index on each call; the shared pointer keeps the page alive as long as any
    // wrapper exists.
    fake_element& e() { return (*m_page)[m_index]; }
    std::shared_ptr<fake_page> m_page;
    std::size_t m_index;
};

// A list of indexes into the page, used both for the whole document and for several elements that
// share a name.
class collection final : public counted<IHTMLElementCollection> {
public:
    collection(std::shared_ptr<fake_page> page, std::vector<std::size_t> members)
        : m_page(std::move(page)), m_members(std::move(members))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (!(iid == IID_IDispatch || iid == IID_IHTMLElementCollection))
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
        *p = static_cast<LONG>(m_members.size());
        return S_OK;
    }
    // Takes a position or a name. Finding nothing is no error: the result is S_OK with a null
    // pointer, so callers must test the pointer as well as the code.
    HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT, IDispatch** out) override
    {
        *out = nullptr;
        if (name.vt == VT_I4) {
            if (name.lVal >= 0 && name.lVal < static_cast<LONG>(m_members.size()))
                *out = static_cast<IHTMLInputElement*>(new element(m_page, m_members[name.lVal]));
            return S_OK;
        }
        if (name.vt != VT_BSTR)
            return E_INVALIDARG;
        const std::wstring wanted(name.bstrVal, SysStringLen(name.bstrVal));
        std::vector<std::size_t> found;
        // One test covers id and name, so an element that has the same text in both, as "newwin"
        // in the standard page, is found once and not twice.
        for (std::size_t i : m_members)
            if ((*m_page)[i].id == wanted || (*m_page)[i].name == wanted)
                found.push_back(i);
        // The shape of the answer depends on the count. In the standard page "p" matches entry 7
        // alone and gives an element, while "engine" matches 0, 1 and 2 and gives a nested
        // collection.
        if (found.size() == 1)
            *out = static_cast<IHTMLInputElement*>(new element(m_page, found[0]));
        else if (found.size() > 1)
            *out = new collection(m_page, found);
        return S_OK;
    }

private:
    std::shared_ptr<fake_page> m_page;
    std::vector<std::size_t> m_members;
};

class document final : public counted<IHTMLDocument2> {
public:
    explicit document(std::shared_ptr<fake_page> page) : m_page(std::move(page)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (!(iid == IID_IDispatch || iid == IID_IHTMLDocument2))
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
        // The indexes run from 0 up, so members keep page order and "the first checked engine" has
        // a definite meaning.
        std::vector<std::size_t> all(m_page->size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        *p = new collection(m_page, all);
        return S_OK;
    }

private:
    std::shared_ptr<fake_page> m_page;
};

// Opens the exchanged members to the tests and puts a fake document where the dialog keeps the
// page's.
class TestSearchDlg : public CSearchDlg {
public:
    using CSearchDlg::m_bNewWin;
    using CSearchDlg::m_nEngine;
    using CSearchDlg::m_strPhrase;

    void show(std::shared_ptr<fake_page> page)
    {
        // The new document starts with one reference. After the Release below, the dialog's own
        // reference is the one that keeps it alive, so it goes when the dialog does.
        auto* doc = new document(std::move(page));
        m_spHtmlDoc = doc;
        doc->Release();
    }
};

// The shared name "engine" makes these radios one group, both for lookup and for exclusivity.
fake_element radio(const wchar_t* id, bool checked = false) { return {id, L"engine", 'r', L"", checked}; }
fake_element url(const wchar_t* prefix) { return {L"", L"url", 'h', prefix}; }

std::shared_ptr<fake_page> standard_page()
{
    // Tests rely on this order: 0 to 2 are the engines, 3 to 5 the url inputs, 6 the box and 7 the
    // phrase.
    return std::make_shared<fake_page>(fake_page{
        radio(L"e1"), radio(L"e2"), radio(L"e3"),
        url(L"https://one/?q="), url(L"https://two/?q="), url(L"https://three/?q="),
        {L"newwin", L"newwin", 'c'},
        {L"p", L"p", 't'},
    });
}

// Searches by id only, so the url inputs, whose id is empty, are reached by index instead.
// Throwing makes a mistyped id fail the test.
fake_element& find(fake_page& page, const std::wstring& id)
{
    for (auto& e : page)
        if (e.id == id)
            return e;
    throw std::runtime_error("no such element");
}

class SearchDialogExchange : public ::testing::Test {
protected:
    // Runs after the test body, when its local dialogs have been destroyed and should have dropped
    // every page object.
    void TearDown() override { EXPECT_EQ(g_live_objects, 0) << "page objects left referenced"; }
};

TEST_F(SearchDialogExchange, ReadingTakesCheckedEngineBoxStateAndPhrase)
{
    struct row {
        std::vector<bool> engines;
        bool checked, indeterminate;
        const wchar_t* phrase;
        LONG engine;
        // The box's two flags as one number: checked adds 1 and indeterminate adds 2, so both
        // together give 3.
        int newwin;
    };
    const row rows[] = {
        {{false, true, false}, false, false, L"a b%c", 1, 0},
        {{true, false, true}, true, false, L"x", 0, 1}, // the first checked one
        {{false, false, false}, false, true, L"  ", -1, 2}, // none checked: -1
        {{false, false, true}, true, true, L"\u00e9t\u00e9", 2, 3},
    };
    for (const row& r : rows) {
        auto page = standard_page();
        // Set directly, past put_checked and its group rule; otherwise the second row could not
        // have two engines checked at once.
        for (std::size_t i = 0; i < 3; ++i)
            (*page)[i].checked = r.engines[i];
        find(*page, L"newwin").checked = r.checked;
        find(*page, L"newwin").indeterminate = r.indeterminate;
        find(*page, L"p").value = r.phrase;
        {
            TestSearchDlg dlg;
            // 7 and 9 appear in no row's expected result, so a member the read failed to set would
            // show.
            dlg.m_nEngine = 7;
            dlg.m_bNewWin = 9;
            dlg.show(page);
            ASSERT_TRUE(dlg.UpdateData(TRUE));
            EXPECT_EQ(dlg.m_nEngine, r.engine);
            EXPECT_EQ(dlg.m_bNewWin, r.newwin);
            EXPECT_EQ(std::wstring(dlg.m_strPhrase), r.phrase);
        }
    }
}

TEST_F(SearchDialogExchange, WritingChecksOnlyTheSelectedEngineAndSetsBoxAndPhrase)
{
    auto page = standard_page();
    (*page)[0].checked = true;
    {
        TestSearchDlg dlg;
        // Engine 2 is the third radio, and 3 sets both flags of the box.
        dlg.m_nEngine = 2;
        dlg.m_bNewWin = 3;
        dlg.m_strPhrase = L"hello world";
        dlg.show(page);
        ASSERT_TRUE(dlg.UpdateData(FALSE));
    }
    // Entry 0 was checked at the start. It is cleared by the fake's group rule when entry 2 is
    // checked, which is why its write count below can still be 0.
    EXPECT_FALSE((*page)[0].checked);
    EXPECT_FALSE((*page)[1].checked);
    EXPECT_TRUE((*page)[2].checked);
    EXPECT_EQ((*page)[0].writes + (*page)[1].writes, 0); // no other button touched
    EXPECT_TRUE(find(*page, L"newwin").checked);
    EXPECT_TRUE(find(*page, L"newwin").indeterminate);
    EXPECT_EQ(find(*page, L"p").value, L"hello world");
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_EQ((*page)[i].writes, 0) << "url inputs are never written";
}

TEST_F(SearchDialogExchange, ConstructionValuesGoIntoAFreshPage)
{
    // The page starts out different from what is expected in engine, box and phrase, and no dialog
    // member is set, so the result shows what the constructor left in them.
    auto page = standard_page();
    (*page)[1].checked = true;
    find(*page, L"newwin").checked = true;
    find(*page, L"p").value = L"left over";
    {
        TestSearchDlg dlg;
        dlg.show(page);
        ASSERT_TRUE(dlg.UpdateData(FALSE));
    }
    EXPECT_TRUE((*page)[0].checked);
    EXPECT_FALSE((*page)[1].checked);
    EXPECT_FALSE(find(*page, L"newwin").checked);
    EXPECT_FALSE(find(*page, L"newwin").indeterminate);
    EXPECT_EQ(find(*page, L"p").value, L"");
}

TEST_F(SearchDialogExchange, ElementsThePageLacksOrHasOnlyOnceAreLeftAlone)
{
    struct row {
        const char* what;
        fake_page page;
        LONG engine;
        int newwin;
        const wchar_t* phrase;
    };
    const row rows[] = {
        // A single "engine" is no group: neither read nor written.
        {"single engine", {radio(L"e1", false), {L"newwin", L"", 'c', L"", true}, {L"p", L"", 't', L"q"}}, 5, 1, L"q"},
        {"no engine", {{L"newwin", L"", 'c', L"", true}, {L"p", L"", 't', L"q"}}, 5, 1, L"q"},
        // A missing "newwin" keeps its member.
        {"no newwin", {radio(L"e1"), radio(L"e2", true), {L"p", L"", 't', L"q"}}, 1, 6, L"q"},
        // Several "newwin" elements are no check box.
        {"two newwin", {radio(L"e1"), radio(L"e2", true), {L"newwin", L"", 'c', L"", true}, {L"", L"newwin", 'c'}, {L"p", L"", 't', L"q"}}, 1, 6, L"q"},
        // A missing "p" reads as the empty phrase, so does one without a value.
        {"no p", {radio(L"e1", true), radio(L"e2")}, 0, 6, L""},
        {"p without value", {radio(L"e1", true), radio(L"e2"), {L"p", L"", 'd', L"ignored"}}, 0, 6, L""},
    };
    for (const row& r : rows) {
        // A copy, because the rows are const and the fakes need a page they can change.
        auto page = std::make_shared<fake_page>(r.page);
        {
            TestSearchDlg dlg;
            // 5 and 6 are expected back where the page offers no usable group or box. "before" is
            // expected in no row: unlike the other two, the phrase is replaced even when its
            // element is missing.
            dlg.m_nEngine = 5;
            dlg.m_bNewWin = 6;
            dlg.m_strPhrase = L"before";
            dlg.show(page);
            ASSERT_TRUE(dlg.UpdateData(TRUE)) << r.what;
            EXPECT_EQ(dlg.m_nEngine, r.engine) << r.what;
            EXPECT_EQ(dlg.m_bNewWin, r.newwin) << r.what;
            EXPECT_EQ(std::wstring(dlg.m_strPhrase), r.phrase) << r.what;
        }
    }
}

TEST_F(SearchDialogExchange, WithoutADocumentNothingIsExchanged)
{
    // No call to show, so the dialog has no document. The read still reports success and keeps the
    // phrase, whereas a page that merely lacks "p" empties it.
    TestSearchDlg dlg;
    dlg.m_nEngine = 2;
    dlg.m_bNewWin = 1;
    dlg.m_strPhrase = L"kept";
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_nEngine, 2);
    EXPECT_EQ(dlg.m_bNewWin, 1);
    EXPECT_EQ(std::wstring(dlg.m_strPhrase), L"kept");
}

} // namespace
