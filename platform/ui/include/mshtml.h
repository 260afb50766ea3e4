// The document object model of the browser control as the program walks it:
// the document, the collection of elements a name gives, input elements and
// check boxes / radio buttons.
#pragma once

#include <oaidl.h>

// Dispatch id of an element's "value" property.
#define DISPID_A_VALUE 0x800113ED

struct IHTMLElementCollection;

extern const IID IID_IHTMLDocument2;
extern const IID IID_IHTMLElementCollection;
extern const IID IID_IHTMLInputElement;
extern const IID IID_IHTMLOptionButtonElement;
extern const IID IID_IHTMLElement;

struct IHTMLDocument2 : IDispatch {
    // Every element of the document, in document order.
    virtual HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** p) = 0;

protected:
    ~IHTMLDocument2() = default;
};

struct IHTMLElementCollection : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG* p) = 0;
    // name VT_I4 (or another integer type): the element at that position,
    // counted from 0. name VT_BSTR: the elements whose id or name equals it;
    // with index VT_EMPTY one match gives the element and several a
    // collection, with an integer index the match at that position. No match
    // gives S_OK and a null result.
    virtual HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT index, IDispatch** pdisp) = 0;

protected:
    ~IHTMLElementCollection() = default;
};

struct IHTMLInputElement : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE put_value(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_value(BSTR* p) = 0;
    // Selects all of the input's text.
    virtual HRESULT STDMETHODCALLTYPE select() = 0;

protected:
    ~IHTMLInputElement() = default;
};

// Any element of the page.
struct IHTMLElement : IDispatch {
    // The attribute's text as the page's markup gives it (VT_BSTR), or
    // VT_NULL when the element has no such attribute. lFlags 0 is the one
    // form taken: the name as written, letter case ignored.
    virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR strAttributeName, LONG lFlags, VARIANT* AttributeValue) = 0;

protected:
    ~IHTMLElement() = default;
};

struct IHTMLOptionButtonElement : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE put_checked(VARIANT_BOOL v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_checked(VARIANT_BOOL* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_indeterminate(VARIANT_BOOL v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_indeterminate(VARIANT_BOOL* p) = 0;

protected:
    ~IHTMLOptionButtonElement() = default;
};
