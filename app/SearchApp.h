// The application object: runs the search dialog and ends with it.
#pragma once

#include <afxwin.h>

class CSearchApp : public CWinApp {
public:
    CSearchApp();
    ~CSearchApp() override;

    BOOL InitInstance() override;
};

extern CSearchApp theApp;
