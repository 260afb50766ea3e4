// The "Keyboard Shortcut" dialog: the key of the whole desktop that brings
// up the dialog kept ready in the background.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

class CHotKeyDlg : public CDialog {
public:
    explicit CHotKeyDlg(CWnd* pParent = nullptr);
    ~CHotKeyDlg() override;

protected:
    // Shows the key the application has now.
    BOOL OnInitDialog() override;
    // Sets the key; one that cannot be set is told by its name, and the
    // dialog stays for another.
    void OnOK() override;
    void OnNone();

    CHotKeyCtrl m_wndHotKey;

    DECLARE_MESSAGE_MAP()
};
