/*
 * Shows the About box and, once the base class has set it up, turns its link control into a live
 * link.
 */
#include "AboutDlg.h"

#include "resource.h"

#ifndef ZEMBRA_MAKER_URL
#error "ZEMBRA_MAKER_URL (the maker's page for the program) comes from the build"
#endif

// Two steps, because L## alone would paste onto the macro's name, not its value.
#define ZEMBRA_WIDEN2(s) L##s
#define ZEMBRA_WIDEN(s) ZEMBRA_WIDEN2(s)

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX), m_wndLink(ZEMBRA_WIDEN(ZEMBRA_MAKER_URL), FALSE) {}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog()
{
    const BOOL bResult = CDialog::OnInitDialog();
    if (bResult)
        m_wndLink.SubclassDlgItem(IDC_LINK, this);
    return bResult;
}
