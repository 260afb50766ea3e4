// CDHtmlDialog: the dialog around the web view, its element lookup, and
// the data exchange between the page's elements and a dialog's members
// (through the document interfaces; the writes into the layer's own
// documents are made together at the end of the exchange, and its reads
// come from one snapshot of the page).
#include "html/html_view.h"
#include "win/resident_host.h"
#include "win/window_object.h"

#include <afxdhtml.h>

BEGIN_MESSAGE_MAP(CDHtmlDialog, CDialog)
END_MESSAGE_MAP()

CDHtmlDialog::CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nHtmlResID(nHtmlResID)
{
}

CDHtmlDialog::~CDHtmlDialog()
{
    m_spHtmlDoc.Release();
    if (m_pBrowserApp) {
        m_pBrowserApp->Release();
        m_pBrowserApp = nullptr;
    }
    m_view.reset();
}

BOOL CDHtmlDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    ui::window* w = ui::from_handle(m_hWnd);
    if (!w)
        return FALSE;
    m_view = std::make_unique<ui::html_view>(this);
    if (!m_view->create(w->client)) {
        g_debug("the HTML dialog's web view could not be made; the dialog is destroyed");
        ui::note_dialog_failed();
        m_view.reset();
        DestroyWindow();
        return FALSE;
    }
    m_pBrowserApp = m_view->browser();
    m_pBrowserApp->AddRef();
    return TRUE;
}

void CDHtmlDialog::Navigate(LPCWSTR lpszURL, DWORD, LPCWSTR lpszTargetFrameName, LPCWSTR lpszHeaders,
                            LPVOID lpvPostData, DWORD dwPostDataLen)
{
    if (!m_pBrowserApp || !lpszURL)
        return;
    VARIANT target, post, headers;
    VariantInit(&target);
    VariantInit(&post);
    VariantInit(&headers);
    if (lpszTargetFrameName || lpszHeaders || (lpvPostData && dwPostDataLen)) {
        g_debug("a navigation with a target frame, headers or post data is not supported; none is made");
        return;
    }
    CComBSTR url(lpszURL);
    m_pBrowserApp->Navigate(url, nullptr, &target, &post, &headers);
}

void CDHtmlDialog::OnBeforeNavigate(LPDISPATCH pDisp, LPCWSTR)
{
    // A top-level navigation takes the current document away.
    if (pDisp && pDisp == static_cast<IDispatch*>(m_pBrowserApp))
        m_spHtmlDoc.Release();
}

void CDHtmlDialog::OnNavigateComplete(LPDISPATCH pDisp, LPCWSTR)
{
    if (!pDisp || pDisp != static_cast<IDispatch*>(m_pBrowserApp))
        return;
    CComPtr<IDispatch> document;
    if (SUCCEEDED(m_pBrowserApp->get_Document(&document)) && document) {
        CComPtr<IHTMLDocument2> html;
        if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html))))
            m_spHtmlDoc = html;
    }
}

void CDHtmlDialog::OnDocumentComplete(LPDISPATCH pDisp, LPCWSTR)
{
    if (pDisp && pDisp == static_cast<IDispatch*>(m_pBrowserApp))
        UpdateData(FALSE);
}

HRESULT CDHtmlDialog::GetElement(LPCWSTR szElementId, IDispatch** ppdisp, BOOL* pbCollection)
{
    if (!ppdisp)
        return E_POINTER;
    *ppdisp = nullptr;
    if (pbCollection)
        *pbCollection = FALSE;
    if (!m_spHtmlDoc || !szElementId)
        return E_NOINTERFACE;
    CComPtr<IHTMLElementCollection> all;
    HRESULT hr = m_spHtmlDoc->get_all(&all);
    if (FAILED(hr) || !all)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    VARIANT name, index;
    VariantInit(&name);
    VariantInit(&index);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(szElementId);
    hr = all->item(name, index, ppdisp);
    VariantClear(&name);
    if (FAILED(hr))
        return hr;
    if (!*ppdisp)
        return E_NOINTERFACE;
    if (pbCollection) {
        CComPtr<IHTMLElementCollection> collection;
        *pbCollection = SUCCEEDED((*ppdisp)->QueryInterface(IID_IHTMLElementCollection,
                                                            reinterpret_cast<void**>(&collection)));
    }
    return S_OK;
}

BOOL CDHtmlDialog::GetSuggestionUrl(LPCWSTR, LPCWSTR, CString&) { return FALSE; }

void CDHtmlDialog::CancelSuggestions()
{
    if (m_view)
        m_view->cancel_suggestions();
}

const DHtmlEventMapEntry* CDHtmlDialog::GetDHtmlEventMap()
{
    static const DHtmlEventMapEntry none[] = {{-1}};
    return none;
}

// ---- Data exchange ---------------------------------------------------------

namespace {

// The HTML dialog of the exchange, if it holds a document.
CDHtmlDialog* dialog_with_document(CDataExchange* pDX)
{
    auto* dialog = pDX ? dynamic_cast<CDHtmlDialog*>(pDX->m_pDlgWnd) : nullptr;
    return dialog && dialog->m_spHtmlDoc ? dialog : nullptr;
}

template <class I>
CComPtr<I> query(IDispatch* object, REFIID iid)
{
    CComPtr<I> result;
    if (object)
        object->QueryInterface(iid, reinterpret_cast<void**>(&result));
    return result;
}

// Writes of an exchange into one of the layer's documents wait for the end
// of the exchange and are then made as one script: each on its own would be
// a round trip to the page, and the members are written as the page has
// loaded, with the user waiting. False when the dialog's document is
// another's; the write then goes through its interfaces.
template <class Defer>
bool defer_write(CDataExchange* pDX, LPCWSTR szId, Defer defer)
{
    CDHtmlDialog* dialog = dialog_with_document(pDX);
    if (!dialog || !szId)
        return false;
    CComPtr<IHTMLDocument2> document = dialog->m_spHtmlDoc;
    if (!defer(document.p, std::wstring(szId)))
        return false;
    pDX->AtEnd([document] { ui::run_deferred_writes(document); });
    return true;
}

// A reading exchange with one of the layer's documents reads one snapshot
// of it: the first read takes it, and the others, with the dialog's reads
// right after the exchange, are answered from it. The values then come
// from one moment of the page, and the search waits for the page once.
void read_from_snapshot(CDHtmlDialog* dialog, CDataExchange* pDX)
{
    if (dialog && pDX->m_bSaveAndValidate)
        ui::snapshot_page(dialog->m_spHtmlDoc);
}

// What the identifier names in the dialog's current document, or null when
// the dialog holds no document or nothing has that name.
CComPtr<IDispatch> named_in_document(CDataExchange* pDX, LPCWSTR szId)
{
    CComPtr<IDispatch> named;
    if (CDHtmlDialog* dialog = dialog_with_document(pDX)) {
        read_from_snapshot(dialog, pDX);
        if (FAILED(dialog->GetElement(szId, &named)))
            named.Release();
    }
    return named;
}

} // namespace

void DDX_DHtml_Radio(CDataExchange* pDX, LPCWSTR szId, LONG& value)
{
    if (pDX && !pDX->m_bSaveAndValidate && defer_write(pDX, szId, [&](IHTMLDocument2* doc, const std::wstring& id) {
            return ui::defer_radio_write(doc, id, value);
        }))
        return;
    CComPtr<IDispatch> named = named_in_document(pDX, szId);
    if (!named)
        return;
    auto buttons = query<IHTMLElementCollection>(named, IID_IHTMLElementCollection);
    if (!buttons)
        return; // a single element or none: not a radio group
    auto button_at = [&](LONG position) {
        CComPtr<IDispatch> item;
        if (FAILED(buttons->item(CComVariant(position), CComVariant(), &item)))
            return CComPtr<IHTMLOptionButtonElement>();
        return query<IHTMLOptionButtonElement>(item, IID_IHTMLOptionButtonElement);
    };
    if (pDX->m_bSaveAndValidate) {
        LONG count = 0;
        if (FAILED(buttons->get_length(&count)))
            return;
        value = -1;
        for (LONG i = 0; i < count; ++i) {
            auto button = button_at(i);
            VARIANT_BOOL checked = VARIANT_FALSE;
            if (button && SUCCEEDED(button->get_checked(&checked)) && checked) {
                value = i;
                break;
            }
        }
    } else {
        if (auto button = button_at(value))
            button->put_checked(VARIANT_TRUE);
    }
}

void DDX_DHtml_CheckBox(CDataExchange* pDX, LPCWSTR szId, int& value)
{
    if (pDX && !pDX->m_bSaveAndValidate && defer_write(pDX, szId, [&](IHTMLDocument2* doc, const std::wstring& id) {
            return ui::defer_check_box_write(doc, id, (value & 1) != 0, (value & 2) != 0);
        }))
        return;
    CComPtr<IDispatch> named = named_in_document(pDX, szId);
    if (!named)
        return;
    auto box = query<IHTMLOptionButtonElement>(named, IID_IHTMLOptionButtonElement);
    if (!box)
        return;
    if (pDX->m_bSaveAndValidate) {
        VARIANT_BOOL checked = VARIANT_FALSE, indeterminate = VARIANT_FALSE;
        if (FAILED(box->get_checked(&checked)) || FAILED(box->get_indeterminate(&indeterminate)))
            return;
        value = (checked ? 1 : 0) | (indeterminate ? 2 : 0);
    } else {
        box->put_checked((value & 1) ? VARIANT_TRUE : VARIANT_FALSE);
        box->put_indeterminate((value & 2) ? VARIANT_TRUE : VARIANT_FALSE);
    }
}

void DDX_DHtml_ElementText(CDataExchange* pDX, LPCWSTR szId, DISPID dispid, CString& value)
{
    // The layer's elements have the value property alone: any other is no
    // write to make.
    if (pDX && !pDX->m_bSaveAndValidate &&
        defer_write(pDX, szId, [&](IHTMLDocument2* doc, const std::wstring& id) {
            return ui::defer_value_write(doc, id, dispid == static_cast<DISPID>(DISPID_A_VALUE),
                                         std::wstring(value.GetString(), static_cast<std::size_t>(value.GetLength())));
        }))
        return;
    CDHtmlDialog* dialog = dialog_with_document(pDX);
    if (!dialog)
        return;
    read_from_snapshot(dialog, pDX);
    CComPtr<IDispatch> element;
    const HRESULT found = dialog->GetElement(szId, &element);
    if (pDX->m_bSaveAndValidate) {
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (SUCCEEDED(found) && element &&
            SUCCEEDED(element->Invoke(dispid, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                      nullptr)) &&
            result.vt == VT_BSTR && result.bstrVal) {
            value = CString(std::wstring(result.bstrVal, SysStringLen(result.bstrVal)));
        } else {
            value.Empty();
        }
        VariantClear(&result);
    } else if (SUCCEEDED(found) && element) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocStringLen(value.GetString(), static_cast<UINT>(value.GetLength()));
        DISPID put = -3; // the property-put argument
        DISPPARAMS args{&text, &put, 1, 1};
        element->Invoke(dispid, IID_IDispatch, 0, DISPATCH_PROPERTYPUT, &args, nullptr, nullptr, nullptr);
        VariantClear(&text);
    }
}
