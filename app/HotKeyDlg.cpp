/*
 * Edits two hot keys that the application object holds, one plain and one that brings the selected
 * text. OnInitDialog copies the current keys into the controls, and the None commands change only
 * those controls. Nothing reaches the application until OnOK, which rejects a duplicate and then
 * passes each key through SetKey.
 */
#include "HotKeyDlg.h"

#include "resource.h"

#include "support/system_error.h"

BEGIN_MESSAGE_MAP(CHotKeyDlg, CDialog)
ON_COMMAND(IDC_HOTKEY_NONE, &CHotKeyDlg::OnNone)
ON_COMMAND(IDC_HOTKEY_SELECTION_NONE, &CHotKeyDlg::OnSelectionNone)
END_MESSAGE_MAP()

CHotKeyDlg::CHotKeyDlg(CWnd* pParent) : CDialog(IDD_HOTKEY, pParent) {}

CHotKeyDlg::~CHotKeyDlg() = default;

BOOL CHotKeyDlg::OnInitDialog()
{
    const BOOL bResult = CDialog::OnInitDialog();
    if (!m_wndHotKey.SubclassDlgItem(IDC_HOTKEY, this) ||
        !m_wndSelectionHotKey.SubclassDlgItem(IDC_HOTKEY_SELECTION, this))
        return bResult;
    CWinApp* pApp = AfxGetApp();
    UINT nVirtKey = 0;
    WORD wModifiers = 0;
    // A key the application cannot report leaves its control empty.
    if (pApp && pApp->GetHostHotKey(nVirtKey, wModifiers))
        m_wndHotKey.SetHotKey(nVirtKey, wModifiers);
    if (pApp && pApp->GetHostHotKey(nVirtKey, wModifiers, TRUE))
        m_wndSelectionHotKey.SetHotKey(nVirtKey, wModifiers);
    return bResult;
}

bool CHotKeyDlg::SetKey(CHotKeyCtrl& wndKey, BOOL bWithSelection)
{
    UINT nVirtKey = 0;
    WORD wModifiers = 0;
    wndKey.GetHotKey(nVirtKey, wModifiers);
    CWinApp* pApp = AfxGetApp();
    if (!pApp || pApp->SetHostHotKey(nVirtKey, wModifiers, bWithSelection))
        return true;
    // Read before the string and message box calls, which could overwrite the thread's last error.
    const DWORD dwError = GetLastError();
    CString strText;
    if (dwError == ERROR_HOTKEY_ALREADY_REGISTERED) {
        AfxFormatString1(strText, IDS_HOTKEY_IN_USE, wndKey.GetHotKeyName());
    } else {
        AfxFormatString1(strText, IDS_HOTKEY_NOT_SET, wndKey.GetHotKeyName());
        strText += zeph::system_error_text(dwError).c_str();
    }
    AfxMessageBox(strText.GetString(), MB_OK | MB_ICONEXCLAMATION);
    // The key stays, for the user to change.
    ::SetFocus(wndKey.m_hWnd);
    return false;
}

void CHotKeyDlg::OnOK()
{
    // Both controls are compared before either key is set, so a duplicate changes nothing. Two
    // empty controls also match, but their key code 0 lets them through.
    UINT nVirtKey = 0, nSelectionVirtKey = 0;
    WORD wModifiers = 0, wSelectionModifiers = 0;
    m_wndHotKey.GetHotKey(nVirtKey, wModifiers);
    m_wndSelectionHotKey.GetHotKey(nSelectionVirtKey, wSelectionModifiers);
    // One key cannot show the dialog both with and without the selection.
    if (nVirtKey && nVirtKey == nSelectionVirtKey && wModifiers == wSelectionModifiers) {
        CString strText;
        AfxFormatString1(strText, IDS_HOTKEY_TWICE, m_wndSelectionHotKey.GetHotKeyName());
        AfxMessageBox(strText.GetString(), MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(m_wndSelectionHotKey.m_hWnd);
        return;
    }
    // The selection key is tried only after the first is accepted, and the dialog closes only when
    // both are.
    if (SetKey(m_wndHotKey, FALSE) && SetKey(m_wndSelectionHotKey, TRUE))
        CDialog::OnOK();
}

void CHotKeyDlg::OnNone()
{
    m_wndHotKey.SetHotKey(0, 0);
    ::SetFocus(m_wndHotKey.m_hWnd);
}

void CHotKeyDlg::OnSelectionNone()
{
    m_wndSelectionHotKey.SetHotKey(0, 0);
    ::SetFocus(m_wndSelectionHotKey.m_hWnd);
}
