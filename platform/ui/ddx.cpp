// Data exchange between the page's elements and a dialog's members, through
// the document interfaces only.
#include <afxdhtml.h>

namespace {

// The HTML dialog of the exchange, if it holds a document.
CDHtmlDialog* dialog_with_document(CDataExchange* pDX)
{
    // dynamic_cast also gives null for a dialog of another kind, so the exchange functions then do
    // nothing.
    auto* dialog = pDX ? dynamic_cast<CDHtmlDialog*>(pDX->m_pDlgWnd) : nullptr;
    return dialog && dialog->m_spHtmlDoc ? dialog : nullptr;
}

template <class I>
CComPtr<I> query(IDispatch* object, REFIID iid)
{
    // QueryInterface hands over a counted reference, which the empty CComPtr takes without adding
    // another. An unsupported interface leaves it null.
    CComPtr<I> result;
    if (object)
        object->QueryInterface(iid, reinterpret_cast<void**>(&result));
    return result;
}

// What the identifier names in the dialog's current document, or null when
// the dialog holds no document or nothing has that name.
CComPtr<IDispatch> named_in_document(CDataExchange* pDX, LPCWSTR szId)
{
    CComPtr<IDispatch> named;
    if (CDHtmlDialog* dialog = dialog_with_document(pDX))
        if (FAILED(dialog->GetElement(szId, &named)))
            named.Release();
    return named;
}

} // namespace

void DDX_DHtml_Radio(CDataExchange* pDX, LPCWSTR szId, LONG& value)
{
    CComPtr<IDispatch> named = named_in_document(pDX, szId);
    if (!named)
        return;
    auto buttons = query<IHTMLElementCollection>(named, IID_IHTMLElementCollection);
    if (!buttons)
        return; // a single element or none: not a radio group
    // Fetches by zero-based position. Whatever yields no radio button there gives a null pointer,
    // which both callers test. The variants hold no allocated data and need no clearing.
    auto button_at = [&](LONG position) {
        VARIANT index, unused;
        VariantInit(&index);
        VariantInit(&unused);
        index.vt = VT_I4;
        index.lVal = position;
        CComPtr<IDispatch> item;
        if (FAILED(buttons->item(index, unused, &item)))
            return CComPtr<IHTMLOptionButtonElement>();
        return query<IHTMLOptionButtonElement>(item, IID_IHTMLOptionButtonElement);
    };
    if (pDX->m_bSaveAndValidate) {
        LONG count = 0;
        if (FAILED(buttons->get_length(&count)))
            return;
        // Set only once the length is known, so a failed query leaves the member alone. -1 means
        // no button is checked; with the second of three checked the loop stops at 1.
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
        // Only the chosen button is set; no other is unchecked here. A value that matches no
        // button changes nothing.
        if (auto button = button_at(value))
            button->put_checked(VARIANT_TRUE);
    }
}

void DDX_DHtml_CheckBox(CDataExchange* pDX, LPCWSTR szId, int& value)
{
    CComPtr<IDispatch> named = named_in_document(pDX, szId);
    if (!named)
        return;
    auto box = query<IHTMLOptionButtonElement>(named, IID_IHTMLOptionButtonElement);
    if (!box)
        return;
    if (pDX->m_bSaveAndValidate) {
        VARIANT_BOOL checked = VARIANT_FALSE, indeterminate = VARIANT_FALSE;
        // Both states are read before value is assigned, so a failure leaves the member as it was.
        if (FAILED(box->get_checked(&checked)) || FAILED(box->get_indeterminate(&indeterminate)))
            return;
        // Bit 0 is checked and bit 1 indeterminate: a box with both gives 3. Loading 2 clears the
        // check and sets the indeterminate state.
        value = (checked ? 1 : 0) | (indeterminate ? 2 : 0);
    } else {
        box->put_checked((value & 1) ? VARIANT_TRUE : VARIANT_FALSE);
        box->put_indeterminate((value & 2) ? VARIANT_TRUE : VARIANT_FALSE);
    }
}

void DDX_DHtml_ElementText(CDataExchange* pDX, LPCWSTR szId, DISPID dispid, CString& value)
{
    CDHtmlDialog* dialog = dialog_with_document(pDX);
    if (!dialog)
        return;
    CComPtr<IDispatch> element;
    // Not returned on at once: when saving, a missing element must empty the string, whereas a
    // missing document above leaves it unchanged.
    const HRESULT found = dialog->GetElement(szId, &element);
    if (pDX->m_bSaveAndValidate) {
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // Only a string result is taken. A failed call, another type or a null BSTR, which stands
        // for an empty string, all empty the member.
        if (SUCCEEDED(found) && element &&
            SUCCEEDED(element->Invoke(dispid, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                      nullptr)) &&
            result.vt == VT_BSTR && result.bstrVal) {
            // A BSTR carries its own length, so the text is not measured by its terminator. It is
            // copied before VariantClear frees it.
            value = CString(std::wstring(result.bstrVal, SysStringLen(result.bstrVal)));
        } else {
            value.Empty();
        }
        // Frees whatever type came back, including one that was rejected.
        VariantClear(&result);
    } else if (SUCCEEDED(found) && element) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        // The variant owns this copy; the arguments of Invoke stay the caller's, so it is freed
        // below whether or not the put succeeds.
        text.bstrVal = SysAllocStringLen(value.GetString(), static_cast<UINT>(value.GetLength()));
        DISPID put = -3; // the property-put argument
        // A property put must pass its new value as a named argument, hence one argument and one
        // name.
        DISPPARAMS args{&text, &put, 1, 1};
        element->Invoke(dispid, IID_IDispatch, 0, DISPATCH_PROPERTYPUT, &args, nullptr, nullptr, nullptr);
        VariantClear(&text);
    }
}
