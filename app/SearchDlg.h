// The search dialog: the page Zembra.xml (the user's own, or the one beside
// the program), whose submission starts a search in the browser.
#pragma once

#include <afxdhtml.h>
#include <afxwin.h>

#include "window_placement.h"

#include <string>
#include <vector>

#define SEARCH_TIMER_ID 1000

class CSearchDlg : public CDHtmlDialog {
public:
    explicit CSearchDlg(CWnd* pParent = nullptr);
    ~CSearchDlg() override;

    // Dialog data: the phrase box's text, written into the page when it has
    // loaded (set it before DoModal to open with a phrase).
    CString m_strPhrase;
    // The phrase shows all selected at the first load; when m_nPhraseCutFrom
    // is not 0 it was cut short from that many characters, and the dialog
    // says so.
    bool m_bSelectPhrase;
    std::size_t m_nPhraseCutFrom;
    // The selected text is to be read once the dialog is active (the
    // display gives it to no window before): it then becomes the phrase, as
    // if it had been set before DoModal.
    bool m_bSelectionInWindow;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnBeforeNavigate(LPDISPATCH pDisp, LPCWSTR szUrl) override;
    // A page without a phrase box is told to the user at once; once the
    // members have been written into the page, an engine the page does not
    // have gives way to its first one.
    void OnDocumentComplete(LPDISPATCH pDisp, LPCWSTR szUrl) override;

    void OnTimer(UINT_PTR nIDEvent);
    // The first activation reads the selection, when it is to be read then.
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    // The window menu's commands: About, editing the page, keeping the
    // host ready and its key.
    void OnSysCommand(UINT nID, LPARAM lParam);
    // Manage Engines or Import Engines; the page shown again once saved.
    void OpenEnginesDialog(bool bImport);
    // Brings the check marks of "Keep Ready in the Background" and
    // "Suggestions" up to date.
    void OnInitMenu(CMenu* pMenu);
    // Suggestions: on for the chosen engine, off, or asked for its host.
    void ToggleSuggestions();
    // Where to ask for suggestions of the phrase box's text: only with
    // suggestions on and the person's yes for the chosen engine's host.
    BOOL GetSuggestionUrl(LPCWSTR szField, LPCWSTR szText, CString& strUrl) override;
    // The first showing moves the dialog to its stored rectangle; the
    // rectangle is stored again when the window goes.
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnDestroy();

    // Reads the form and opens the search; ends the dialog when the launch
    // was accepted.
    void LaunchSearch();

    LONG m_nEngine;
    // The value of the engine to select when the page loads: the one last
    // searched with, or the one selected when the page was loaded anew. It
    // outlives moves and removals that shift m_nEngine's position.
    CString m_strEngineValue;
    int m_bNewWin;
    HICON m_hIcon;
    std::wstring m_strPagePath;
    window_placement m_placement;
    bool m_bPlacementRestored;
    bool m_bLaunching; // a launch is waiting for the desktop's answer
    bool m_bPrivate; // the submission asked for a private window (Shift held)
    bool m_bPageComplete; // the page has loaded and holds the members

    DECLARE_MESSAGE_MAP()
    DECLARE_DHTML_EVENT_MAP()

private:
    // The steps of LaunchSearch.

    // The phrase box holds the selected text: all of it selected, so that
    // typing replaces it, and a cut said; each once.
    void SelectPhrase(IDispatch* pPhrase);
    // Takes the view's current document again (a top-level navigation
    // dropped it as it began); keeps the one held when there is none.
    void RefetchDocument();
    // The input at position nIndex among the elements szId names; null
    // unless the name gives a collection with an input there.
    CComPtr<IHTMLInputElement> GetInputAt(LPCWSTR szId, LONG nIndex);
    // The value of the engine's radio button at nEngine; empty when it has
    // none.
    CString GetEngineValue(LONG nEngine);
    // The position of the engine whose radio has the value, nPreferred
    // when that one has it; -1 when none has.
    LONG FindEngine(const CString& strValue, LONG nPreferred);
    // The "url" value of the engine at nEngine; empty when there is none.
    std::wstring GetEnginePrefix(LONG nEngine);
    // The attribute of the engine's radio button at nEngine; empty when it
    // has none.
    CString GetEngineAttribute(LONG nEngine, LPCWSTR szName);
    // The addresses of the engines the group at nEngine names (its
    // data-group), in its order, at most the first 10; nNamed is how many it
    // names. False, with the page's problem told to the user, when it names
    // itself or a value no engine has.
    bool GetGroupUrls(LONG nEngine, const CString& strGroup, const std::wstring& strEscaped,
                      std::vector<std::wstring>& urls, std::size_t& nNamed);
    // Opens the URLs in the engine's own browser (strBrowser, a desktop
    // entry, or the desktop's), in one launch, in a private window when
    // bPrivate; false as OpenSearch, with strName the browser's name.
    bool OpenInBrowser(const CString& strBrowser, const std::vector<std::wstring>& urls, bool bPrivate,
                       CString& strName);
    // The chosen engine's suggestion address (its data-suggest) and the host
    // it sends to; both empty when it has none. With keywords, the
    // keywords of every engine too.
    void GetSuggestSource(std::wstring& strAddress, std::wstring& strHost, std::vector<std::wstring>* keywords);
    // The phrase as the search URL carries it, escaped as one query value;
    // the escaping's failure, if any, with strEscaped unchanged.
    HRESULT EscapePhrase(std::wstring& strEscaped) const;
    // Asks the shell to open the URL, or the program for HTML files to show
    // it in a new window; false when that was refused, with the reason in the
    // thread's last error. Throws com::com_error when the file-type
    // associations cannot be read.
    bool OpenSearch(const std::wstring& strUrl);
    // Tells the user why the search did not open, in the system's words
    // (in ours when the browser did not answer in time).
    void ReportFailure(HRESULT hr);
    // The same for a launch in a browser of the engine's own or a private
    // window: a browser not installed or without a private window is told
    // by name.
    void ReportBrowserFailure(HRESULT hr, const CString& strBrowser, const CString& strName, bool bPrivate);
    // The dialog has begun to close (Escape, the close box): nothing it
    // started may be launched any more.
    bool IsClosing();
};
