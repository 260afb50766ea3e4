// The search dialog: the page Zembra.xml beside the program, whose
// submission starts a search in the browser.
#pragma once

#include <afxdhtml.h>
#include <afxwin.h>

#include "window_placement.h"

#include <string>

#define SEARCH_TIMER_ID 1000

class CSearchDlg : public CDHtmlDialog {
public:
    explicit CSearchDlg(CWnd* pParent = nullptr);
    ~CSearchDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnBeforeNavigate(LPDISPATCH pDisp, LPCWSTR szUrl) override;

    void OnTimer(UINT_PTR nIDEvent);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnSysCommand(UINT nID, LPARAM lParam);
    // The first showing moves the dialog to its stored rectangle; the
    // rectangle is stored again when the window goes.
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnDestroy();

    // Reads the form and opens the search; ends the dialog when the launch
    // was accepted.
    void LaunchSearch();

    LONG m_nEngine;
    int m_bNewWin;
    CString m_strPhrase;
    HICON m_hIcon;
    std::wstring m_strPagePath;
    window_placement m_placement;
    bool m_bPlacementRestored;

    DECLARE_MESSAGE_MAP()
    DECLARE_DHTML_EVENT_MAP()
};
