// The graphics side of the Win32 API that the class library and the program
// use: colours, fonts, stock objects and text drawing on a device context.
// An HDC names a drawing surface of the UI layer; fonts are Pango font
// descriptions underneath, described to the program by a LOGFONTW.
#pragma once

#include <windows.h>

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1

typedef struct tagLOGFONTW {
    LONG lfHeight; // < 0: character height in pixels; > 0: cell height; 0: default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;

// Background modes
#define TRANSPARENT 1
#define OPAQUE 2

// Stock objects; only the null brush exists here.
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH

// DrawText formats
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
// Fonts only: copies the LOGFONTW (c >= its size) and gives the bytes copied.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
HGDIOBJ WINAPI GetStockObject(int i);
BOOL WINAPI DeleteObject(HGDIOBJ ho);

// Fonts only; gives the font that was selected before.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
int WINAPI SetBkMode(HDC hdc, int mode);

// Draws (or with DT_CALCRECT measures) text with the selected font. "&x"
// underlines x and "&&" is one "&", unless DT_NOPREFIX. A context outside
// a paint draws nothing but measures all the same.
int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
// Inverts a dotted rectangle: drawing the same rectangle twice leaves
// nothing. The layer keeps the rectangles of each window and paints them
// over its controls.
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);

// A context for the window's client area, valid until ReleaseDC.
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
