/*
 * Lets the user edit the host's hot key through a subclassed control, filled when the dialog opens
 * and read back on OK. OK closes the dialog only if the host accepts the key or there is no
 * application object; otherwise a message names the key and the dialog stays open.
 */
#include "HotKeyDlg.h"

#include "resource.h"

#include "support/system_error.h"

BEGIN_MESSAGE_MAP(CHotKeyDlg, CDialog)
ON_COMMAND(IDC_HOTKEY_NONE, &CHotKeyDlg::OnNone)
END_MESSAGE_MAP()

CHotKeyDlg::CHotKeyDlg(CWnd* pParent) : CDialog(IDD_HOTKEY, pParent) {}

CHotKeyDlg::~CHotKeyDlg() = default;

BOOL CHotKeyDlg::OnInitDialog()
{
    const BOOL bResult = CDialog::OnInitDialog();
    if (!m_wndHotKey.SubclassDlgItem(IDC_HOTKEY, this))
        return bResult;
    // Zeros until the host reports a key; if it reports none, the control is left untouched.
    UINT nVirtKey = 0;
    WORD wModifiers = 0;
    if (CWinApp* pApp = AfxGetApp(); pApp && pApp->GetHostHotKey(nVirtKey, wModifiers))
        m_wndHotKey.SetHotKey(nVirtKey, wModifiers);
    return bResult;
}

void CHotKeyDlg::OnOK()
{
    UINT nVirtKey = 0;
    WORD wModifiers = 0;
    m_wndHotKey.GetHotKey(nVirtKey, wModifiers);
    CWinApp* pApp = AfxGetApp();
    if (!pApp || pApp->SetHostHotKey(nVirtKey, wModifiers)) {
        CDialog::OnOK();
        return;
    }
    // Taken at once, since later calls may overwrite the thread's last error.
    const DWORD dwError = GetLastError();
    CString strText;
    if (dwError == ERROR_HOTKEY_ALREADY_REGISTERED) {
        AfxFormatString1(strText, IDS_HOTKEY_IN_USE, m_wndHotKey.GetHotKeyName());
    } else {
        AfxFormatString1(strText, IDS_HOTKEY_NOT_SET, m_wndHotKey.GetHotKeyName());
        strText += zeph::system_error_text(dwError).c_str();
    }
    AfxMessageBox(strText.GetString(), MB_OK | MB_ICONEXCLAMATION);
    // The key stays, for the user to change.
    ::SetFocus(m_wndHotKey.m_hWnd);
}

void CHotKeyDlg::OnNone()
{
    // Changes the control alone; the host keeps its key until OK.
    m_wndHotKey.SetHotKey(0, 0);
    ::SetFocus(m_wndHotKey.m_hWnd);
}
