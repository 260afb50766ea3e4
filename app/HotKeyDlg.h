// The "Keyboard Shortcut" dialog: the keys of the whole desktop that bring
// up the dialog kept ready in the background, the second with the selected
// text as its phrase.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

class CHotKeyDlg : public CDialog {
public:
    explicit CHotKeyDlg(CWnd* pParent = nullptr);
    ~CHotKeyDlg() override;

protected:
    // Shows the keys the application has now.
    BOOL OnInitDialog() override;
    // Sets the keys; one that cannot be set is told by its name, and the
    // dialog stays for another.
    void OnOK() override;
    void OnNone();
    void OnSelectionNone();

    // Sets one key; false, told to the user, when it could not be set.
    bool SetKey(CHotKeyCtrl& wndKey, BOOL bWithSelection);

    CHotKeyCtrl m_wndHotKey;
    CHotKeyCtrl m_wndSelectionHotKey;

    DECLARE_MESSAGE_MAP()
};
