// The application object: runs the search dialog and ends with it.
#pragma once

#include <afxwin.h>

class CSearchApp : public CWinApp {
public:
    CSearchApp();
    ~CSearchApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    int m_nExitCode = 0;
};

extern CSearchApp theApp;
