// CStatic: a static control of a dialog template (text, icon).
#pragma once

#include <afxwnd.h>

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)

public:
    CStatic() = default;
    ~CStatic() override;
};
