// CHotKeyCtrl: the hot-key control of a dialog template (HOTKEY_CLASS),
// which takes a key combination as the user presses it.
#pragma once

#include <afxwnd.h>
#include <commctrl.h>

class CHotKeyCtrl : public CWnd {
    DECLARE_DYNAMIC(CHotKeyCtrl)

public:
    CHotKeyCtrl() = default;
    ~CHotKeyCtrl() override;

    // The key is an X11 keysym (a letter in either case stands for its
    // lower-case keysym), the modifiers HOTKEYF_SHIFT, _CONTROL, _ALT and
    // _WIN; key 0 is none. A key the control cannot keep (a modifier key,
    // a keysym without a name) makes it none.
    void SetHotKey(UINT wVirtualKeyCode, WORD wModifiers);
    void GetHotKey(UINT& wVirtualKeyCode, WORD& wModifiers) const;
    // Packed as HKM_GETHOTKEY gives it (see commctrl.h); 0 for none.
    DWORD GetHotKey() const;
    // The readable form, "Ctrl+Alt+space"; empty for none.
    CString GetHotKeyName() const;
};
