// The class library's core: strings, message maps, windows, device contexts,
// dialogs, controls, menus and the application object.
#pragma once

#include <afxcmdtarget.h>
#include <afxdc.h>
#include <afxdlg.h>
#include <afxmenu.h>
#include <afxstatic.h>
#include <afxstr.h>
#include <afxwinapp.h>
#include <afxwnd.h>
#include <winuser.h>
