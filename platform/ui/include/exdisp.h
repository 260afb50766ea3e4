// The browser control's own interface, as far as the HTML dialog uses it.
#pragma once

#include <oaidl.h>

extern const IID IID_IWebBrowser2;

struct IWebBrowser2 : IDispatch {
    // Starts a navigation; flags, target frame, post data and headers may be
    // null and are not supported otherwise.
    virtual HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName,
                                               VARIANT* PostData, VARIANT* Headers) = 0;
    // The current document; S_FALSE and null while there is none.
    virtual HRESULT STDMETHODCALLTYPE get_Document(IDispatch** ppDisp) = 0;

protected:
    ~IWebBrowser2() = default;
};
