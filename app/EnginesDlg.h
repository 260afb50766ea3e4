// Manage Engines and Import Engines: pages made from the user's page (and,
// to import, from what the browsers have), whose OK writes the user's page.
#pragma once

#include <afxdhtml.h>
#include <afxwin.h>

#include <string>

#define ENGINES_SAVE_TIMER_ID 1001

class CEnginesDlg : public CDHtmlDialog {
public:
    // strPage is the page the dialog starts from, strUserPage the user's own,
    // which OK writes.
    CEnginesDlg(bool bImport, std::wstring strPage, std::wstring strUserPage, CWnd* pParent = nullptr);
    ~CEnginesDlg() override;

    // Makes the dialog's page; false with the reason when the engines of
    // the page are not in the usual form (or it cannot be read).
    bool Prepare(std::wstring& strProblem);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The page's form submitted (Enter, OK): saved once the tick comes.
    void OnBeforeNavigate(LPDISPATCH pDisp, LPCWSTR szUrl) override;
    void OnTimer(UINT_PTR nIDEvent);

    bool m_bImport;
    std::wstring m_strPage;
    std::wstring m_strUserPage;
    std::wstring m_strDialogPage;
    CString m_strResult;

    DECLARE_MESSAGE_MAP()
    DECLARE_DHTML_EVENT_MAP()
};
