// CMenu: one wrapper per menu handle.
#include "win/window_object.h"

#include <afxmenu.h>

#include <map>
#include <memory>

// Keeps one CMenu per handle for the program's lifetime, so repeated calls return the same
// pointer; callers must not delete it.
CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!ui::menu_of(hMenu))
        return nullptr;
    static std::map<HMENU, std::unique_ptr<CMenu>> wrappers;
    auto& slot = wrappers[hMenu];
    if (!slot)
        slot = std::make_unique<CMenu>();
    slot->m_hMenu = hMenu;
    return slot.get();
}
