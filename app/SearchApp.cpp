#include "SearchApp.h"

#include "SearchDlg.h"
#include "page_files.h"

CSearchApp theApp;

// No name: the title comes from the string table ("Zembra").
CSearchApp::CSearchApp() : CWinApp(nullptr) {}

CSearchApp::~CSearchApp() = default;

int CSearchApp::ExitInstance() { return m_nExitCode; }

BOOL CSearchApp::InitInstance()
{
    AfxEnableControlContainer();
    SetRegistryKey(L"Varnholt Software");

    // zembra --edit: the page goes to the editor, and no dialog shows.
    if (m_bEditPage) {
        m_nExitCode = page_files::edit() ? 0 : 1;
        return FALSE;
    }

    CSearchDlg dlg(nullptr);
    // Words given on the command line are the phrase to search for.
    if (m_lpCmdLine && *m_lpCmdLine)
        dlg.m_strPhrase = m_lpCmdLine;
    // Text selected elsewhere: typing replaces it.
    dlg.m_bSelectPhrase = m_bSelectCmdLine != FALSE;
    dlg.m_nPhraseCutFrom = m_nCmdLineCutFrom;
    dlg.m_bSelectionInWindow = m_bSelectionInWindow != FALSE;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // The dialog has closed: end the program rather than run a message loop.
    return FALSE;
}
