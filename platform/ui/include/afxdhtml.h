// CDHtmlDialog: a dialog whose client area is a web page, with data
// exchange between the page's elements and the dialog's members.
//
// The page is shown by an embedded web view filling the client area. Before
// every navigation of the view the dialog's OnBeforeNavigate runs with the
// navigation's URL (a file: URL of the path given to Navigate is reported as
// that path); OnNavigateComplete follows when the new document is committed,
// OnDocumentComplete when it has loaded, and writes the members into it.
//
// A navigation during whose OnBeforeNavigate the dialog sets a timer is held
// until that timer's tick has been handled (so that whatever the tick reads
// from the page is still the page the user submitted), then allowed; if the
// dialog ends or goes away first, it is refused. Requests of the page to
// open a new window open none: they reach OnBeforeNavigate like a navigation
// of the page and are then refused. A navigation away from the page (or to
// it with a query or fragment) that the page's script starts by itself, not
// in the handling of a key or click of the person's in the shown dialog,
// never reaches OnBeforeNavigate: it is refused and the page stays as it is.
#pragma once

#include <afxdlg.h>
#include <atlbase.h>
#include <exdisp.h>
#include <mshtml.h>

#include <memory>
#include <string>

// Host flags (SetHostFlags), read once, as the web view is made. Two change
// what it does here: SCROLL_NO (no scroll bars while the page fits) and
// ENABLE_FORMS_AUTOCOMPLETE, which switches the form history on
// (desktop/history, offered in the page by html/form_completion.cpp) for an
// application that has named its profile (SetRegistryKey): the history file
// lives in that profile's folder, and without one there is none. The others
// are taken and not looked at: the view has no border to take away
// (NO3DBORDER), draws its controls as WebKitGTK does (THEME), and has no
// dialog mode or help menu.
#define DOCHOSTUIFLAG_DIALOG 0x00000001
#define DOCHOSTUIFLAG_DISABLE_HELP_MENU 0x00000002
#define DOCHOSTUIFLAG_NO3DBORDER 0x00000004
#define DOCHOSTUIFLAG_SCROLL_NO 0x00000008
#define DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE 0x00004000
#define DOCHOSTUIFLAG_THEME 0x00040000

// Event maps for the page's element events. Entries are not supported; the
// map gives the dialog's (empty) list.
struct DHtmlEventMapEntry {
    int nType;
};

#define DECLARE_DHTML_EVENT_MAP() \
    const DHtmlEventMapEntry* GetDHtmlEventMap() override;
#define BEGIN_DHTML_EVENT_MAP(className)                         \
    const DHtmlEventMapEntry* className::GetDHtmlEventMap()      \
    {                                                            \
        static const DHtmlEventMapEntry _dhtmlEventEntries[] = {
#define END_DHTML_EVENT_MAP() \
            { -1 }            \
        };                    \
        return _dhtmlEventEntries; }

namespace ui {
class html_view;
}

class CDHtmlDialog : public CDialog {
public:
    CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID = 0, CWnd* pParentWnd = nullptr);
    ~CDHtmlDialog() override;

    BOOL OnInitDialog() override;

    void SetHostFlags(DWORD dwFlags) noexcept { m_dwHostFlags = dwFlags; }
    DWORD GetHostFlags() const noexcept { return m_dwHostFlags; }

    // Starts a navigation of the view: an absolute path (or one relative to
    // the working folder) is loaded as a file: URL, anything with a scheme as
    // it is. Target frames, headers and post data are not supported.
    void Navigate(LPCWSTR lpszURL, DWORD dwFlags = 0, LPCWSTR lpszTargetFrameName = nullptr,
                  LPCWSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);

    virtual void OnBeforeNavigate(LPDISPATCH pDisp, LPCWSTR szUrl);
    virtual void OnNavigateComplete(LPDISPATCH pDisp, LPCWSTR szUrl);
    virtual void OnDocumentComplete(LPDISPATCH pDisp, LPCWSTR szUrl);

    // What the identifier names in the current document (every element
    // whose id or name equals it): the element, or a collection of several
    // in document order. Fails when there is no document or no match.
    HRESULT GetElement(LPCWSTR szElementId, IDispatch** ppdisp, BOOL* pbCollection = nullptr);

    virtual const DHtmlEventMapEntry* GetDHtmlEventMap();

    // Suggestions as the person types (with ENABLE_FORMS_AUTOCOMPLETE): as
    // they pause in typing into the text field szField, the dialog is asked
    // where to ask for completions of szText. TRUE with strUrl the whole
    // address (the phrase in it) to ask; FALSE, as the base class always
    // gives, and nothing is sent anywhere. The answer is fetched by the
    // view, not the page, and its entries are offered after the field's
    // earlier ones, marked as suggestions.
    virtual BOOL GetSuggestionUrl(LPCWSTR szField, LPCWSTR szText, CString& strUrl);
    // A request for suggestions under way is given up at once, and nothing
    // of it is shown.
    void CancelSuggestions();

    IWebBrowser2* m_pBrowserApp = nullptr; // the view, while it exists
    CComPtr<IHTMLDocument2> m_spHtmlDoc; // the current document, while known
    UINT m_nHtmlResID;
    DWORD m_dwHostFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;

private:
    friend class ui::html_view;
    std::unique_ptr<ui::html_view> m_view;

    DECLARE_MESSAGE_MAP()
};

// Reading, an exchange with the dialog's page reads one snapshot of it,
// taken by its first read: its fields, and what the dialog reads right after
// it in the same message, come from one moment of the page, for which the
// dialog waits once.
//
// Radio buttons named szId: reading sets value to -1, then to the position of
// the first checked one; writing checks the one at position value. Does
// nothing unless the name gives a collection.
void DDX_DHtml_Radio(CDataExchange* pDX, LPCWSTR szId, LONG& value);
// A check box: reading gives 1 when checked plus 2 when indeterminate;
// writing sets checked from bit 0 and indeterminate from bit 1. Does nothing
// unless the name gives a single check box or radio button.
void DDX_DHtml_CheckBox(CDataExchange* pDX, LPCWSTR szId, int& value);
// A property (e.g. DISPID_A_VALUE) of the element szId as text: reading a
// missing element, or one without the property, gives the empty text.
void DDX_DHtml_ElementText(CDataExchange* pDX, LPCWSTR szId, DISPID dispid, CString& value);
