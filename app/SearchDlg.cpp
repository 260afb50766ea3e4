#include "SearchDlg.h"

#include "resource.h"

#include "AboutDlg.h"
#include "EnginesDlg.h"
#include "HotKeyDlg.h"
#include "page_files.h"

#include <shellapi.h>
#include <shlwapi.h>

#include "platform/win32/command_line.h"
#include "platform/win32/wide_text.h"
#include "support/associated_program.h"
#include "support/com_error.h"
#include "support/path.h"
#include "support/search_url.h"
#include "support/system_error.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Equal when only the letters A-Z / a-z differ in case.
bool equal_ignoring_ascii_case(const wchar_t* a, const std::wstring& b)
{
    auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    std::size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return a[i] == 0 && i == b.size();
}

// The phrase as one query value, not a URL: "?", "#", "&" and "/" in it are
// escaped like any other reserved character. There is no length limit of
// our own: when the first buffer is too small the escaping reports the size
// it needs and is asked again.
HRESULT escape_phrase(LPCWSTR szPhrase, std::wstring& strEscaped)
{
    constexpr DWORD flags = URL_ESCAPE_PERCENT | URL_ESCAPE_SEGMENT_ONLY;
    std::vector<wchar_t> escaped(2049, L'\0');
    DWORD capacity = static_cast<DWORD>(escaped.size());
    HRESULT hr = UrlEscapeW(szPhrase, escaped.data(), &capacity, flags);
    if (hr == E_POINTER) {
        escaped.assign(capacity, L'\0');
        hr = UrlEscapeW(szPhrase, escaped.data(), &capacity, flags);
    }
    if (SUCCEEDED(hr))
        strEscaped.assign(escaped.data(), capacity);
    return hr;
}

// Suggestions: Settings/Suggestions says whether they are on; the group
// Suggestions keeps the person's answer for each host, "yes" or "no".
constexpr const wchar_t* suggestions_section = L"Suggestions";

bool suggestions_on()
{
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->GetProfileInt(L"Settings", L"Suggestions", 0) == 1;
}

bool host_agreed(const std::wstring& host)
{
    CWinApp* pApp = AfxGetApp();
    return pApp && !host.empty() && pApp->GetProfileString(suggestions_section, host.c_str()) == L"yes";
}

} // namespace

BEGIN_MESSAGE_MAP(CSearchDlg, CDHtmlDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_TIMER()
ON_WM_SYSCOMMAND()
ON_WM_INITMENU()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

BEGIN_DHTML_EVENT_MAP(CSearchDlg)
END_DHTML_EVENT_MAP()

CSearchDlg::CSearchDlg(CWnd* pParent)
    : CDHtmlDialog(IDD_SEARCH_DIALOG, 0, pParent),
      m_bSelectPhrase(false),
      m_nPhraseCutFrom(0),
      m_bSelectionInWindow(false),
      m_nEngine(0),
      m_bNewWin(0),
      m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr),
      // The user's own page, or the one beside the program.
      m_strPagePath(page_files::current_page()),
      m_bPlacementRestored(false),
      m_bLaunching(false),
      m_bPrivate(false),
      m_bPageComplete(false)
{
    // Nothing but the stored rectangle may reach the window at the first
    // showing: a normal state and zero positions.
    std::memset(static_cast<WINDOWPLACEMENT*>(&m_placement), 0, sizeof(WINDOWPLACEMENT));
    m_placement.length = sizeof(WINDOWPLACEMENT);
    m_placement.showCmd = SW_SHOWNORMAL;
}

CSearchDlg::~CSearchDlg() = default;

void CSearchDlg::DoDataExchange(CDataExchange* pDX)
{
    CDHtmlDialog::DoDataExchange(pDX);
    DDX_DHtml_Radio(pDX, L"engine", m_nEngine);
    DDX_DHtml_CheckBox(pDX, L"newwin", m_bNewWin);
    DDX_DHtml_ElementText(pDX, L"p", DISPID_A_VALUE, m_strPhrase);
}

BOOL CSearchDlg::OnInitDialog()
{
    SetHostFlags(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE |
                 DOCHOSTUIFLAG_THEME);
    CDHtmlDialog::OnInitDialog();

    // The page and the host have their commands; About goes at the end.
    if (CMenu* pSysMenu = CMenu::FromHandle(::GetSystemMenu(m_hWnd, FALSE))) {
        CString strEditMenu, strReadyMenu, strHotKeyMenu;
        strEditMenu.LoadString(IDS_EDIT_PAGE);
        strReadyMenu.LoadString(IDS_KEEP_READY);
        strHotKeyMenu.LoadString(IDS_HOTKEY);
        if (!strEditMenu.IsEmpty() && !strReadyMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_EDITPAGE, strEditMenu);
            CString strManageMenu, strImportMenu;
            strManageMenu.LoadString(IDS_MANAGE_ENGINES);
            strImportMenu.LoadString(IDS_IMPORT_ENGINES);
            if (!strManageMenu.IsEmpty())
                pSysMenu->AppendMenu(MF_STRING, IDM_MANAGEENGINES, strManageMenu);
            if (!strImportMenu.IsEmpty())
                pSysMenu->AppendMenu(MF_STRING, IDM_IMPORTENGINES, strImportMenu);
            CString strSuggestMenu;
            strSuggestMenu.LoadString(IDS_SUGGESTIONS);
            if (!strSuggestMenu.IsEmpty()) {
                pSysMenu->AppendMenu(MF_STRING, IDM_SUGGESTIONS, strSuggestMenu);
                pSysMenu->CheckMenuItem(IDM_SUGGESTIONS, MF_BYCOMMAND | MF_UNCHECKED);
            }
            pSysMenu->AppendMenu(MF_STRING, IDM_KEEPREADY, strReadyMenu);
            pSysMenu->CheckMenuItem(IDM_KEEPREADY, MF_BYCOMMAND | MF_UNCHECKED);
            if (!strHotKeyMenu.IsEmpty())
                pSysMenu->AppendMenu(MF_STRING, IDM_HOTKEY, strHotKeyMenu);
        }
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // The engine of the last search launched is selected again: by its
    // value where the page still has it, else by its position (all that a
    // profile from before the value was kept holds).
    if (CWinApp* pApp = AfxGetApp()) {
        m_nEngine = static_cast<LONG>(pApp->GetProfileInt(L"Settings", L"Engine", 0));
        m_strEngineValue = pApp->GetProfileString(L"Settings", L"EngineValue", L"");
    }

    Navigate(m_strPagePath.c_str(), 0, nullptr, nullptr, nullptr, 0);
    return TRUE;
}

void CSearchDlg::OnBeforeNavigate(LPDISPATCH pDisp, LPCWSTR szUrl)
{
    // Any other page than ours means the form was submitted; the launch
    // follows shortly, once the navigation has settled.
    const wchar_t* url = szUrl ? szUrl : L"";
    // The page's URLs are counted in UTF-16 code units.
    if (win32::utf16_length(url) > 8 && !equal_ignoring_ascii_case(url, m_strPagePath) && !IsClosing()) {
        // Shift+Enter, or Shift and a click on the button: a private window.
        m_bPrivate = GetKeyState(VK_SHIFT) < 0;
        SetTimer(SEARCH_TIMER_ID, 50, nullptr);
    }
    CDHtmlDialog::OnBeforeNavigate(pDisp, szUrl);
}

void CSearchDlg::OnDocumentComplete(LPDISPATCH pDisp, LPCWSTR szUrl)
{
    // Found before the members are written into the page, wherever the
    // engine has moved since.
    if (pDisp && pDisp == static_cast<IDispatch*>(m_pBrowserApp) && !m_strEngineValue.IsEmpty() && m_spHtmlDoc) {
        if (const LONG nFound = FindEngine(m_strEngineValue, m_nEngine); nFound >= 0)
            m_nEngine = nFound;
    }
    CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
    if (!pDisp || pDisp != static_cast<IDispatch*>(m_pBrowserApp) || IsClosing())
        return;
    CComPtr<IDispatch> spPhrase;
    const HRESULT hrPhrase = GetElement(L"p", &spPhrase);
    // A document that went away or stopped answering as it was read is not
    // judged: it is loaded again, and the new one completes in its turn.
    if (hrPhrase == RPC_E_DISCONNECTED)
        return;
    if (FAILED(hrPhrase) || !spPhrase) {
        CString strText;
        strText.LoadString(IDS_NO_PHRASE_BOX);
        AfxMessageBox((strText + m_strPagePath.c_str()).GetString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A stored engine from a page with more engines, or a damaged value,
    // would leave the page showing one engine and the dialog meaning
    // another (or none): the first engine is selected instead.
    if (m_spHtmlDoc && m_nEngine != 0 && !GetInputAt(L"engine", m_nEngine) && GetInputAt(L"engine", 0)) {
        m_nEngine = 0;
        UpdateData(FALSE);
    }
    m_bPageComplete = true;
    SelectPhrase(spPhrase);
}

void CSearchDlg::SelectPhrase(IDispatch* pPhrase)
{
    // Selected before any key typed meanwhile reaches the page, so that
    // typing replaces it as in any text box.
    if (m_bSelectPhrase) {
        m_bSelectPhrase = false;
        CComPtr<IHTMLInputElement> spBox;
        if (m_strPhrase.GetLength() > 0 && pPhrase &&
            SUCCEEDED(pPhrase->QueryInterface(IID_IHTMLInputElement, reinterpret_cast<void**>(&spBox))) && spBox)
            spBox->select();
    }
    if (m_nPhraseCutFrom > 0) {
        CString strText;
        strText.LoadString(IDS_SELECTION_CUT);
        m_nPhraseCutFrom = 0;
        AfxMessageBox(strText.GetString(), MB_OK | MB_ICONINFORMATION);
    }
}

void CSearchDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CDHtmlDialog::OnActivate(nState, pWndOther, bMinimized);
    if (nState == WA_INACTIVE || !m_bSelectionInWindow || IsClosing())
        return;
    m_bSelectionInWindow = false;
    CWinApp* pApp = AfxGetApp();
    CString strPhrase;
    std::size_t nCutFrom = 0;
    // Messages are dispatched meanwhile: the page may complete as it is read.
    if (!pApp || !pApp->ReadSelectedText(strPhrase, nCutFrom) || IsClosing())
        return;
    m_strPhrase = strPhrase;
    m_bSelectPhrase = true;
    m_nPhraseCutFrom = nCutFrom;
    // A page still loading takes it with the other members.
    if (!m_bPageComplete)
        return;
    UpdateData(FALSE);
    CComPtr<IDispatch> spPhrase;
    if (SUCCEEDED(GetElement(L"p", &spPhrase)) && spPhrase)
        SelectPhrase(spPhrase);
}

void CSearchDlg::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    if (nIDEvent == SEARCH_TIMER_ID && !IsClosing())
        LaunchSearch();
}

bool CSearchDlg::IsClosing()
{
    // A dialog that has no window yet is not closing.
    return m_hWnd && !ContinueModal();
}

void CSearchDlg::OnPaint()
{
    if (!IsIconic()) {
        CDHtmlDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CSearchDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CSearchDlg::OnSysCommand(UINT nID, LPARAM)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
        return;
    }
    if ((nID & 0xFFF0) == IDM_EDITPAGE) {
        // The dialog stays as it is; the next one shows the saved page.
        page_files::edit();
        return;
    }
    if ((nID & 0xFFF0) == IDM_MANAGEENGINES || (nID & 0xFFF0) == IDM_IMPORTENGINES) {
        OpenEnginesDialog((nID & 0xFFF0) == IDM_IMPORTENGINES);
        return;
    }
    if ((nID & 0xFFF0) == IDM_SUGGESTIONS) {
        ToggleSuggestions();
        return;
    }
    if ((nID & 0xFFF0) == IDM_KEEPREADY) {
        CWinApp* pApp = AfxGetApp();
        if (pApp && !pApp->SetHostAutostart(!pApp->GetHostAutostart())) {
            const DWORD dwError = GetLastError();
            CString strText;
            strText.LoadString(IDS_NO_AUTOSTART);
            AfxMessageBox((strText + zeph::system_error_text(dwError).c_str()).GetString(), MB_OK);
        }
        return;
    }
    if ((nID & 0xFFF0) == IDM_HOTKEY) {
        // Where the desktop binds keys itself, the user is sent there.
        UINT nVirtKey = 0;
        WORD wModifiers = 0;
        CWinApp* pApp = AfxGetApp();
        if (pApp && !pApp->GetHostHotKey(nVirtKey, wModifiers) && GetLastError() == ERROR_NOT_SUPPORTED) {
            CString strText;
            strText.LoadString(IDS_HOTKEY_BY_DESKTOP);
            AfxMessageBox(strText.GetString(), MB_OK | MB_ICONINFORMATION);
            return;
        }
        CHotKeyDlg dlgHotKey(this);
        dlgHotKey.DoModal();
        return;
    }
    Default();
}

void CSearchDlg::OpenEnginesDialog(bool bImport)
{
    CEnginesDlg dlgEngines(bImport, page_files::current_page(), page_files::user_page(), this);
    std::wstring problem;
    if (!dlgEngines.Prepare(problem)) {
        // A page the dialog cannot edit is the person's to edit by hand.
        CString strText;
        strText.LoadString(IDS_ENGINES_NOT_USUAL);
        AfxMessageBox((strText + problem.c_str()).GetString(), MB_OK | MB_ICONEXCLAMATION);
        page_files::edit();
        return;
    }
    // Read while nothing can be typed here, so that the page shown anew
    // keeps the phrase and the selected engine, wherever it was moved to:
    // read after, it would wait for the page while the keys typed at once
    // went into it, to be lost with it.
    UpdateData(TRUE);
    m_strEngineValue = GetEngineValue(m_nEngine);
    if (dlgEngines.DoModal() != IDOK || IsClosing())
        return;
    // This dialog shows the engines as saved at once.
    m_strPagePath = page_files::current_page();
    Navigate(m_strPagePath.c_str(), 0, nullptr, nullptr, nullptr, 0);
}

void CSearchDlg::OnInitMenu(CMenu* pMenu)
{
    // The entry may have been made or removed since the menu last opened.
    if (CWinApp* pApp = AfxGetApp(); pApp && pMenu)
        pMenu->CheckMenuItem(IDM_KEEPREADY, MF_BYCOMMAND | (pApp->GetHostAutostart() ? MF_CHECKED : MF_UNCHECKED));
    // Checked while the chosen engine's suggestions are shown (or, for an
    // engine with none, while they are on for the others): choosing the
    // item then turns them off.
    if (pMenu) {
        bool bChecked = suggestions_on();
        if (bChecked) {
            std::wstring address, host;
            GetSuggestSource(address, host, nullptr);
            bChecked = host.empty() || host_agreed(host);
        }
        pMenu->CheckMenuItem(IDM_SUGGESTIONS, MF_BYCOMMAND | (bChecked ? MF_CHECKED : MF_UNCHECKED));
    }
    Default();
}

void CSearchDlg::ToggleSuggestions()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    std::wstring address, host;
    GetSuggestSource(address, host, nullptr);
    const bool bOn = suggestions_on();
    if (bOn && (host.empty() || host_agreed(host))) {
        // Off at once: what is under way is given up, nothing more is sent.
        pApp->WriteProfileInt(L"Settings", L"Suggestions", 0);
        CancelSuggestions();
        return;
    }
    if (host.empty()) {
        CString strText;
        strText.LoadString(IDS_SUGGEST_NONE);
        AfxMessageBox(strText.GetString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!host_agreed(host)) {
        // Each host is asked about by name before anything goes to it.
        CString strText;
        AfxFormatString1(strText, IDS_SUGGEST_ASK, host.c_str());
        const bool bYes = AfxMessageBox(strText.GetString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
        pApp->WriteProfileString(suggestions_section, host.c_str(), bYes ? L"yes" : L"no");
        if (!bYes || IsClosing())
            return;
    }
    pApp->WriteProfileInt(L"Settings", L"Suggestions", 1);
}

BOOL CSearchDlg::GetSuggestionUrl(LPCWSTR szField, LPCWSTR szText, CString& strUrl)
{
    // Nothing is read of the page, let alone sent, while they are off.
    if (!suggestions_on() || !szField || std::wcscmp(szField, L"p") != 0 || IsClosing())
        return FALSE;
    std::wstring address, host;
    std::vector<std::wstring> keywords;
    GetSuggestSource(address, host, &keywords);
    if (!host_agreed(host))
        return FALSE;
    // Only the phrase as it would be searched: no keyword, no bang.
    const std::wstring phrase = zeph::phrase_to_suggest(szText ? szText : L"", keywords);
    std::wstring escaped;
    if (phrase.empty() || FAILED(escape_phrase(phrase.c_str(), escaped)))
        return FALSE;
    strUrl = CString(zeph::search_url(address, escaped));
    return TRUE;
}

void CSearchDlg::GetSuggestSource(std::wstring& strAddress, std::wstring& strHost, std::vector<std::wstring>* keywords)
{
    strAddress.clear();
    strHost.clear();
    RefetchDocument();
    if (!m_spHtmlDoc)
        return;
    // The engine checked now, read once, without touching the members.
    LONG nEngine = -1;
    CDataExchange dx(this, TRUE);
    DDX_DHtml_Radio(&dx, L"engine", nEngine);
    dx.RunAtEnd();
    if (nEngine < 0)
        return;
    strAddress = GetEngineAttribute(nEngine, L"data-suggest").str();
    strHost = zeph::address_host(strAddress);
    if (strHost.empty())
        strAddress.clear();
    for (LONG i = 0; keywords && GetInputAt(L"engine", i); ++i)
        keywords->push_back(GetEngineAttribute(i, L"data-keyword").str());
}

void CSearchDlg::OnShowWindow(BOOL bShow, UINT /*nStatus*/)
{
    // Once only, and marked before the attempt: a dialog shown again later
    // is not moved back, whether or not a rectangle was stored.
    if (!m_bPlacementRestored && bShow) {
        m_bPlacementRestored = true;
        m_placement.restore(this, L"WndPos", L"Settings");
        // A dialog prepared earlier may have loaded a page that is no longer
        // the one to show: the user has made their own since, or removed it.
        const std::wstring strPage = page_files::current_page();
        if (strPage != m_strPagePath) {
            m_strPagePath = strPage;
            Navigate(m_strPagePath.c_str(), 0, nullptr, nullptr, nullptr, 0);
        }
    }
    Default();
}

void CSearchDlg::OnDestroy()
{
    // A dialog that was never shown has no position worth keeping.
    if (m_bPlacementRestored)
        m_placement.save(this, L"WndPos", L"Settings");
    Default();
}

void CSearchDlg::LaunchSearch()
{
    // A launch waits for the desktop with the dialog's events running; a
    // second submission meanwhile (a page script's) launches nothing.
    if (m_bLaunching)
        return;
    RefetchDocument();
    if (!UpdateData(TRUE))
        return;
    // The page that comes back after the submission shows the engine read.
    m_strEngineValue = GetEngineValue(m_nEngine);
    // Reading the page may have waited for a busy page, long enough for the
    // user to close the dialog.
    if (m_strPhrase.GetLength() == 0 || IsClosing())
        return;

    std::wstring escaped;
    const HRESULT hrEscape = EscapePhrase(escaped);
    if (FAILED(hrEscape)) {
        // Nothing is opened with a phrase cut short; the user keeps it.
        ReportFailure(hrEscape);
        return;
    }
    // An engine's address is a prefix, or holds a slot for the phrase.
    const std::wstring url = zeph::search_url(GetEnginePrefix(m_nEngine), escaped);

    // What the engine asks for of its own: a browser, a private window
    // always, several engines at once.
    const CString strBrowser = GetEngineAttribute(m_nEngine, L"data-browser");
    const bool bPrivate =
        m_bPrivate || equal_ignoring_ascii_case(L"true", GetEngineAttribute(m_nEngine, L"data-private").str());
    const CString strGroup = GetEngineAttribute(m_nEngine, L"data-group");
    std::vector<std::wstring> urls{url};
    std::size_t nNamed = 1;
    if (!strGroup.IsEmpty() && !GetGroupUrls(m_nEngine, strGroup, escaped, urls, nNamed))
        return;
    const bool bOwnBrowser = !strBrowser.IsEmpty() || bPrivate || !strGroup.IsEmpty();

    bool bOpened = false;
    CString strName;
    m_bLaunching = true;
    try {
        bOpened = bOwnBrowser ? OpenInBrowser(strBrowser, urls, bPrivate, strName) : OpenSearch(url);
    } catch (const com::com_error& error) {
        m_bLaunching = false;
        // The associations could not be read: report it like a refused
        // launch and keep the dialog open.
        AfxMessageBox(error.message().c_str(), MB_OK);
        return;
    }
    m_bLaunching = false;
    const DWORD dwError = bOpened ? 0 : GetLastError();
    if (bOpened) {
        if (CWinApp* pApp = AfxGetApp()) {
            pApp->WriteProfileInt(L"Settings", L"Engine", static_cast<int>(m_nEngine));
            pApp->WriteProfileString(L"Settings", L"EngineValue", m_strEngineValue.GetString());
        }
        if (nNamed > urls.size()) {
            CString strText;
            AfxFormatString1(strText, IDS_GROUP_CUT, std::to_wstring(nNamed).c_str());
            AfxMessageBox(strText.GetString(), MB_OK | MB_ICONINFORMATION);
        }
        EndDialog(IDOK);
    } else if (!IsClosing()) { // a dialog closed while the launch waited has nothing to say
        if (bOwnBrowser)
            ReportBrowserFailure(zeph::hresult_from_win32(static_cast<LONG>(dwError)), strBrowser, strName, bPrivate);
        else
            ReportFailure(zeph::hresult_from_win32(static_cast<LONG>(dwError)));
    }
}

void CSearchDlg::RefetchDocument()
{
    CComPtr<IDispatch> spDoc;
    if (!m_pBrowserApp || FAILED(m_pBrowserApp->get_Document(&spDoc)) || !spDoc)
        return;
    CComPtr<IHTMLDocument2> spHtmlDoc;
    if (SUCCEEDED(spDoc.QueryInterface(IID_IHTMLDocument2, &spHtmlDoc)))
        m_spHtmlDoc = spHtmlDoc;
}

CComPtr<IHTMLInputElement> CSearchDlg::GetInputAt(LPCWSTR szId, LONG nIndex)
{
    CComPtr<IDispatch> spNamed;
    CComPtr<IHTMLElementCollection> spCollection;
    if (FAILED(GetElement(szId, &spNamed)) || !spNamed ||
        FAILED(spNamed.QueryInterface(IID_IHTMLElementCollection, &spCollection)) || !spCollection)
        return nullptr;
    CComPtr<IDispatch> spItem;
    CComPtr<IHTMLInputElement> spInput;
    if (FAILED(spCollection->item(CComVariant(nIndex), CComVariant(), &spItem)) || !spItem ||
        FAILED(spItem.QueryInterface(IID_IHTMLInputElement, &spInput)))
        return nullptr;
    return spInput;
}

CString CSearchDlg::GetEngineValue(LONG nEngine)
{
    CComBSTR value;
    if (CComPtr<IHTMLInputElement> spInput = GetInputAt(L"engine", nEngine))
        spInput->get_value(&value);
    return value.m_str ? CString(std::wstring(value.m_str, value.Length())) : CString();
}

LONG CSearchDlg::FindEngine(const CString& strValue, LONG nPreferred)
{
    CComPtr<IDispatch> spNamed;
    CComPtr<IHTMLElementCollection> spCollection;
    LONG nCount = 0;
    if (FAILED(GetElement(L"engine", &spNamed)) || !spNamed ||
        FAILED(spNamed.QueryInterface(IID_IHTMLElementCollection, &spCollection)) || !spCollection ||
        FAILED(spCollection->get_length(&nCount)))
        return -1;
    LONG nFound = -1;
    for (LONG i = 0; i < nCount; ++i) {
        CComPtr<IDispatch> spItem;
        CComPtr<IHTMLInputElement> spInput;
        if (FAILED(spCollection->item(CComVariant(i), CComVariant(), &spItem)) || !spItem ||
            FAILED(spItem.QueryInterface(IID_IHTMLInputElement, &spInput)) || !spInput)
            continue;
        CComBSTR value;
        spInput->get_value(&value);
        if (!value.m_str || strValue.str() != std::wstring(value.m_str, value.Length()))
            continue;
        // Of engines sharing a value (a block copied by hand), the one at
        // the stored position.
        if (i == nPreferred)
            return i;
        if (nFound < 0)
            nFound = i;
    }
    return nFound;
}

std::wstring CSearchDlg::GetEnginePrefix(LONG nEngine)
{
    std::wstring prefix;
    if (CComPtr<IHTMLInputElement> spInput = GetInputAt(L"url", nEngine)) {
        CComBSTR value;
        spInput->get_value(&value); // an absent value is an empty prefix
        if (value.m_str)
            prefix.assign(value.m_str, value.Length());
    }
    return prefix;
}

CString CSearchDlg::GetEngineAttribute(LONG nEngine, LPCWSTR szName)
{
    CComPtr<IHTMLInputElement> spInput = GetInputAt(L"engine", nEngine);
    CComPtr<IHTMLElement> spElement;
    if (!spInput || FAILED(spInput.QueryInterface(IID_IHTMLElement, &spElement)) || !spElement)
        return CString();
    CComVariant value;
    if (FAILED(spElement->getAttribute(CComBSTR(szName), 0, &value)) || value.vt != VT_BSTR || !value.bstrVal)
        return CString();
    return CString(std::wstring(value.bstrVal, SysStringLen(value.bstrVal)));
}

bool CSearchDlg::GetGroupUrls(LONG nEngine, const CString& strGroup, const std::wstring& strEscaped,
                              std::vector<std::wstring>& urls, std::size_t& nNamed)
{
    // More would open a window of tabs nobody reads; the rest is said.
    constexpr std::size_t nMost = 10;
    std::vector<std::wstring> values;
    for (LONG i = 0;; ++i) {
        CComPtr<IHTMLInputElement> spInput = GetInputAt(L"engine", i);
        if (!spInput)
            break;
        CComBSTR value;
        spInput->get_value(&value);
        values.emplace_back(value.m_str ? std::wstring(value.m_str, value.Length()) : std::wstring());
    }
    const std::wstring own = nEngine >= 0 && static_cast<std::size_t>(nEngine) < values.size()
                                 ? values[static_cast<std::size_t>(nEngine)]
                                 : std::wstring();
    urls.clear();
    nNamed = 0;
    const std::wstring& group = strGroup.str();
    for (std::size_t at = 0; at < group.size();) {
        const std::size_t start = group.find_first_not_of(L" \t\r\n\f", at);
        if (start == std::wstring::npos)
            break;
        const std::size_t end = std::min(group.find_first_of(L" \t\r\n\f", start), group.size());
        const std::wstring name = group.substr(start, end - start);
        at = end;
        CString strText;
        if (name == own) {
            AfxFormatString1(strText, IDS_GROUP_ITSELF, own.c_str());
            AfxMessageBox(strText.GetString(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        std::size_t member = 0;
        while (member < values.size() && values[member] != name)
            ++member;
        if (member == values.size()) {
            AfxFormatString2(strText, IDS_GROUP_UNKNOWN, own.c_str(), name.c_str());
            AfxMessageBox(strText.GetString(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (++nNamed <= nMost)
            urls.push_back(zeph::search_url(GetEnginePrefix(static_cast<LONG>(member)), strEscaped));
    }
    // A group of no one is the engine alone.
    if (urls.empty()) {
        urls.push_back(zeph::search_url(GetEnginePrefix(nEngine), strEscaped));
        nNamed = 1;
    }
    return true;
}

HRESULT CSearchDlg::EscapePhrase(std::wstring& strEscaped) const
{
    return escape_phrase(m_strPhrase, strEscaped);
}

bool CSearchDlg::OpenSearch(const std::wstring& strUrl)
{
    if (!m_bNewWin)
        return reinterpret_cast<UINT_PTR>(
                   ShellExecuteW(nullptr, nullptr, strUrl.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
    // The associations decide whether there is a program for HTML files.
    const std::wstring program = zeph::find_associated_program(L".html", nullptr);
    if (program.empty()) {
        // None: the shell gives its answer for a program it cannot find. The
        // URL is quoted so that it would arrive as one argument.
        const std::wstring parameters = win32::quote_command_line_argument(strUrl);
        return reinterpret_cast<UINT_PTR>(
                   ShellExecuteW(nullptr, nullptr, program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL)) > 32;
    }
    // The program is started as its desktop entry says, not as the first
    // word of its command line, which here is often a wrapper or launcher.
    return OpenWithAssociatedProgramW(L".html", strUrl.c_str(), OAP_NEW_WINDOW) != FALSE;
}

bool CSearchDlg::OpenInBrowser(const CString& strBrowser, const std::vector<std::wstring>& urls, bool bPrivate,
                               CString& strName)
{
    std::vector<LPCWSTR> rgUrls;
    for (const std::wstring& url : urls)
        rgUrls.push_back(url.c_str());
    DWORD dwFlags = bPrivate ? OIB_PRIVATE : 0;
    if (m_bNewWin)
        dwFlags |= OIB_NEW_WINDOW | (strBrowser.IsEmpty() ? OIB_HTML_PROGRAM : 0);
    std::vector<wchar_t> name(256, L'\0');
    const BOOL bOpened =
        OpenInBrowserW(strBrowser.IsEmpty() ? nullptr : strBrowser.GetString(), rgUrls.data(),
                       static_cast<UINT>(rgUrls.size()), dwFlags, name.data(), static_cast<DWORD>(name.size()));
    const DWORD dwError = GetLastError();
    strName = name.data();
    SetLastError(dwError);
    return bOpened != FALSE;
}

void CSearchDlg::ReportBrowserFailure(HRESULT hr, const CString& strBrowser, const CString& strName, bool bPrivate)
{
    CString strText;
    if (!strBrowser.IsEmpty() && hr == zeph::hresult_from_win32(ERROR_FILE_NOT_FOUND))
        AfxFormatString1(strText, IDS_NO_SUCH_BROWSER, strBrowser);
    else if (bPrivate && hr == zeph::hresult_from_win32(ERROR_NOT_SUPPORTED))
        AfxFormatString1(strText, IDS_NO_PRIVATE_WINDOW, strName.IsEmpty() ? strBrowser : strName);
    if (strText.IsEmpty()) {
        ReportFailure(hr);
        return;
    }
    AfxMessageBox(strText.GetString(), MB_OK);
}

void CSearchDlg::ReportFailure(HRESULT hr)
{
    // No browser at all is a matter of the desktop's settings, so the user
    // is told where to choose one; a new window without a program for HTML
    // files fails as a missing program would.
    bool bNoBrowser = hr == zeph::hresult_from_win32(ERROR_NO_ASSOCIATION);
    if (!bNoBrowser && m_bNewWin && hr == zeph::hresult_from_win32(ERROR_FILE_NOT_FOUND)) {
        try {
            bNoBrowser = zeph::find_associated_program(L".html", nullptr).empty();
        } catch (const com::com_error&) {
            // Unreadable associations: the system's text stands.
        }
    }
    if (hr == zeph::hresult_from_win32(ERROR_TIMEOUT) || bNoBrowser) {
        CString strText;
        strText.LoadString(bNoBrowser ? IDS_NO_BROWSER : IDS_NO_ANSWER);
        AfxMessageBox(strText.GetString(), MB_OK);
        return;
    }
    const std::wstring text = zeph::system_error_text(static_cast<DWORD>(hr));
    AfxMessageBox(text.c_str(), MB_OK);
}
