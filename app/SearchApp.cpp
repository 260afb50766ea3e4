#include "SearchApp.h"

#include "SearchDlg.h"

CSearchApp theApp;

// No name: the title comes from the string table ("Zembra").
CSearchApp::CSearchApp() : CWinApp(nullptr) {}

CSearchApp::~CSearchApp() = default;

BOOL CSearchApp::InitInstance()
{
    AfxEnableControlContainer();
    SetRegistryKey(L"Varnholt Software");

    CSearchDlg dlg(nullptr);
    // Words given on the command line are the phrase to search for.
    if (m_lpCmdLine && *m_lpCmdLine)
        dlg.m_strPhrase = m_lpCmdLine;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // The dialog has closed: end the program rather than run a message loop.
    return FALSE;
}
