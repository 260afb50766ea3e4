// Automation strings and VARIANTs, and the interface ids of the layer.
#include <exdisp.h>
#include <mshtml.h>
#include <oaidl.h>

#include <cstring>
#include <cwchar>
#include <new>

// Gives the layer its interface ids and the allocation, release and length of BSTRs, on which
// clearing a VARIANT relies. The ids differ only in their last byte, so a new one needs a value
// not yet taken. Strings come from one allocating function, and freeing and measuring both step
// back over the prefix it writes, so the three must agree on that layout.
const IID IID_IDispatch = {0x7a3b0001, 0x5e11, 0x4c2a, {0x9d, 0x10, 0x2e, 0x7b, 0x01, 0x00, 0x00, 0x01}};
const IID IID_IHTMLDocument2 = {0x7a3b0001, 0x5e11, 0x4c2a, {0x9d, 0x10, 0x2e, 0x7b, 0x01, 0x00, 0x00, 0x02}};
const IID IID_IHTMLElementCollection = {0x7a3b0001, 0x5e11, 0x4c2a, {0x9d, 0x10, 0x2e, 0x7b, 0x01, 0x00, 0x00, 0x03}};
const IID IID_IHTMLInputElement = {0x7a3b0001, 0x5e11, 0x4c2a, {0x9d, 0x10, 0x2e, 0x7b, 0x01, 0x00, 0x00, 0x04}};
const IID IID_IHTMLOptionButtonElement = {0x7a3b0001, 0x5e11, 0x4c2a, {0x9d, 0x10, 0x2e, 0x7b, 0x01, 0x00, 0x00, 0x05}};
const IID IID_IHTMLElement = {0x7a3b0001, 0x5e11, 0x4c2a, {0x9d, 0x10, 0x2e, 0x7b, 0x01, 0x00, 0x00, 0x07}};
const IID IID_IWebBrowser2 = {0x7a3b0001, 0x5e11, 0x4c2a, {0x9d, 0x10, 0x2e, 0x7b, 0x01, 0x00, 0x00, 0x06}};

// A BSTR points just behind a length prefix (in characters).
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui)
{
    // One extra character leaves room for the terminator: for "abc", ui is 3 and there is space
    // for 4.
    void* block = ::operator new(sizeof(UINT) + (static_cast<std::size_t>(ui) + 1) * sizeof(OLECHAR), std::nothrow);
    if (!block)
        return nullptr;
    *static_cast<UINT*>(block) = ui;
    BSTR text = reinterpret_cast<BSTR>(static_cast<char*>(block) + sizeof(UINT));
    if (strIn)
        std::memcpy(text, strIn, ui * sizeof(OLECHAR));
    else
        std::memset(text, 0, ui * sizeof(OLECHAR));
    text[ui] = 0;
    return text;
}

BSTR SysAllocString(const OLECHAR* psz)
{
    // Copies up to the first zero character; text with zeros inside needs SysAllocStringLen.
    return psz ? SysAllocStringLen(psz, static_cast<UINT>(std::wcslen(psz))) : nullptr;
}

void SysFreeString(BSTR bstrString)
{
    if (bstrString)
        ::operator delete(reinterpret_cast<char*>(bstrString) - sizeof(UINT));
}

UINT SysStringLen(BSTR pbstr)
{
    // Read from the prefix, so zero characters inside the text count; null has length 0.
    return pbstr ? *reinterpret_cast<UINT*>(reinterpret_cast<char*>(pbstr) - sizeof(UINT)) : 0;
}

void VariantInit(VARIANTARG* pvarg)
{
    // Releases nothing, so a VARIANT that still owns a value must go through VariantClear.
    std::memset(pvarg, 0, sizeof(*pvarg));
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    switch (pvarg->vt) {
    case VT_BSTR:
        SysFreeString(pvarg->bstrVal);
        break;
    case VT_DISPATCH:
        if (pvarg->pdispVal)
            pvarg->pdispVal->Release();
        break;
    case VT_UNKNOWN:
        if (pvarg->punkVal)
            pvarg->punkVal->Release();
        break;
    default:
        break;
    }
    // Leaves VT_EMPTY behind, so a second clear does not release the same value again.
    VariantInit(pvarg);
    return S_OK;
}

