// CHotKeyCtrl: the messages of the hot-key control (win/hot_key_control.cpp).
#include "win/window_object.h"

#include <afxcmn.h>

IMPLEMENT_DYNAMIC(CHotKeyCtrl, CWnd)

CHotKeyCtrl::~CHotKeyCtrl() = default;

void CHotKeyCtrl::SetHotKey(UINT wVirtualKeyCode, WORD wModifiers)
{
    ::SendMessageW(m_hWnd, HKM_SETHOTKEY, ui::pack_hot_key(wVirtualKeyCode, wModifiers), 0);
}

// The control's reply holds key and modifiers packed in one value, as SetHotKey sends them; the
// overload below takes it apart.
DWORD CHotKeyCtrl::GetHotKey() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, HKM_GETHOTKEY, 0, 0)); }

void CHotKeyCtrl::GetHotKey(UINT& wVirtualKeyCode, WORD& wModifiers) const
{
    unsigned keysym = 0;
    ui::unpack_hot_key(GetHotKey(), keysym, wModifiers);
    wVirtualKeyCode = keysym;
}

// Asks the control anew at each call, so the text follows the combination it holds now; nothing is
// cached here.
CString CHotKeyCtrl::GetHotKeyName() const
{
    UINT key = 0;
    WORD modifiers = 0;
    GetHotKey(key, modifiers);
    return CString(ui::combination_text(key, modifiers));
}
