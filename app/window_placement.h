// The dialog's window placement record, kept in the application profile
// between runs as "left,top,right,bottom" of the normal rectangle.
#pragma once

#include <afxwin.h>

// The system's placement record itself, with three operations and no data of
// its own, so that it goes unchanged to GetWindowPlacement and
// SetWindowPlacement.
struct window_placement : WINDOWPLACEMENT {
    window_placement();

    // Reads the normal rectangle from the profile; true when the stored text
    // held at least four numbers. Otherwise the record is left as it was.
    bool load(LPCTSTR entry, LPCTSTR section);

    // load, then gives the window the whole record; false when the window
    // is gone or nothing was stored.
    bool restore(CWnd* window, LPCTSTR entry, LPCTSTR section);

    // Reads the window's placement and stores its normal rectangle; false
    // (and nothing written) when the window is gone or cannot be read.
    bool save(CWnd* window, LPCTSTR entry, LPCTSTR section);
};

static_assert(sizeof(window_placement) == 44, "the record goes to the placement calls unchanged");
static_assert(sizeof(window_placement) == sizeof(WINDOWPLACEMENT));
