// CStatic.
#include <afxstatic.h>

// Supplies CStatic's runtime class data and its out-of-line destructor.
IMPLEMENT_DYNAMIC(CStatic, CWnd)

CStatic::~CStatic() = default;
