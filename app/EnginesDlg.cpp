/*
 * Runs a modal dialog whose content is a generated HTML page. Prepare has to succeed before
 * DoModal, because OnInitDialog navigates to the path it stores. Submitting the form starts a
 * navigation, which OnBeforeNavigate answers with a short timer; the tick then reads the page's
 * result element into m_strResult and saves it, closing with IDOK only on success.
 */
#include "EnginesDlg.h"

#include "resource.h"

#include <engine_dialogs.h>

#include <utility>

BEGIN_MESSAGE_MAP(CEnginesDlg, CDHtmlDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

BEGIN_DHTML_EVENT_MAP(CEnginesDlg)
END_DHTML_EVENT_MAP()

CEnginesDlg::CEnginesDlg(bool bImport, std::wstring strPage, std::wstring strUserPage, CWnd* pParent)
    : CDHtmlDialog(bImport ? IDD_IMPORT_ENGINES : IDD_MANAGE_ENGINES, 0, pParent), m_bImport(bImport),
      m_strPage(std::move(strPage)), m_strUserPage(std::move(strUserPage))
{
}

CEnginesDlg::~CEnginesDlg()
{
    // The path is still empty here if Prepare failed or was not called.
    ui::remove_engines_dialog_page(m_strDialogPage);
}

bool CEnginesDlg::Prepare(std::wstring& strProblem)
{
    m_strDialogPage = ui::make_engines_dialog_page(m_strPage, m_bImport, strProblem);
    return !m_strDialogPage.empty();
}

void CEnginesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDHtmlDialog::DoDataExchange(pDX);
    DDX_DHtml_ElementText(pDX, L"result", DISPID_A_VALUE, m_strResult);
}

BOOL CEnginesDlg::OnInitDialog()
{
    SetHostFlags(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_THEME);
    CDHtmlDialog::OnInitDialog();
    Navigate(m_strDialogPage.c_str(), 0, nullptr, nullptr, nullptr, 0);
    return TRUE;
}

void CEnginesDlg::OnBeforeNavigate(LPDISPATCH pDisp, LPCWSTR szUrl)
{
    // The page itself is loading; anything else is its form sent.
    const std::wstring url = szUrl ? szUrl : L"";
    // The save runs from the message loop, not inside the browser's callback. A second submission
    // within the 10 ms restarts the same timer, so a single tick follows.
    if (!url.empty() && url != m_strDialogPage)
        SetTimer(ENGINES_SAVE_TIMER_ID, 10, nullptr);
    CDHtmlDialog::OnBeforeNavigate(pDisp, szUrl);
}

void CEnginesDlg::OnTimer(UINT_PTR nIDEvent)
{
    // A window timer repeats until killed; left running, it would tick again while the message box
    // below is open.
    KillTimer(nIDEvent);
    if (nIDEvent != ENGINES_SAVE_TIMER_ID || !ContinueModal())
        return;
    // The navigation the form began dropped the view's document; the page
    // is still there, held until this tick has read it.
    CComPtr<IDispatch> spDoc;
    CComPtr<IHTMLDocument2> spHtmlDoc;
    if (m_pBrowserApp && SUCCEEDED(m_pBrowserApp->get_Document(&spDoc)) && spDoc &&
        SUCCEEDED(spDoc.QueryInterface(IID_IHTMLDocument2, &spHtmlDoc)))
        m_spHtmlDoc = spHtmlDoc;
    if (!UpdateData(TRUE))
        return;
    std::wstring error;
    if (ui::save_engines_dialog(m_strPage, m_strUserPage, m_bImport, m_strResult.GetString(), error)) {
        EndDialog(IDOK);
        return;
    }
    // The dialog stays with everything the person gave it.
    CString strText;
    strText.LoadString(IDS_ENGINES_NOT_SAVED);
    AfxMessageBox((strText + error.c_str()).GetString(), MB_OK | MB_ICONEXCLAMATION);
}
