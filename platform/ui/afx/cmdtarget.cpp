// The root of every message map, and the walk along a map chain.
#include <afxcmdtarget.h>
#include <winuser.h>

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The null pfn ends the entry loop in AfxFindMessageEntry and the null base getter ends its
    // walk, so this root map matches nothing.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Goes from the given map towards the root, so a derived class's entry wins over a base's for the
// same message; null when no map has one.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, WPARAM wParam)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e) {
            if (e->nMessage != message)
                continue;
            if (message == WM_COMMAND) {
                const UINT id = LOWORD(wParam);
                const UINT code = HIWORD(wParam);
                // With nID 100, nLastID 110 and nCode 0, wParam 0x00000069 (id 105, code 0)
                // matches; 0x00010069 does not, its code being 1.
                if (code != e->nCode || id < e->nID || id > e->nLastID)
                    continue;
            }
            return e;
        }
    }
    return nullptr;
}

// ---- Dynamic class information ---------------------------------------------------

const CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", static_cast<int>(sizeof(CCmdTarget)), nullptr};

const CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return &classCCmdTarget; }
