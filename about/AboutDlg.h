// The About box: the application icon, the version line and a link to the
// maker's page for the program.
#pragma once

#include "HyperlinkStatic.h"

#include <afxwin.h>

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    BOOL OnInitDialog() override;

    CHyperlinkStatic m_wndLink;

    DECLARE_MESSAGE_MAP()
};
