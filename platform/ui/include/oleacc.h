// What a window tells assistive technology about itself: its role and its
// value (see CWnd::get_accRole, CWnd::get_accValue).
#pragma once

#include <oaidl.h>

#define CHILDID_SELF 0

#define ROLE_SYSTEM_GRAPHIC 0x28
#define ROLE_SYSTEM_LINK 0x1E
#define ROLE_SYSTEM_PUSHBUTTON 0x2B
#define ROLE_SYSTEM_STATICTEXT 0x29
