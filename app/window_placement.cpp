/*
 * Turns a normal rectangle into comma-separated text and back, with the object itself as the
 * buffer for the window's placement calls. Only the four edges are stored. restore therefore hands
 * the window the flags and showCmd the object already has: SW_SHOWNORMAL in a fresh one, the
 * window's own after a save.
 */
#include "window_placement.h"

#include "support/text.h"

#include <string>
#include <vector>

window_placement::window_placement() : WINDOWPLACEMENT{}
{
    length = sizeof(WINDOWPLACEMENT);
    flags = 0;
    showCmd = SW_SHOWNORMAL;
}

bool window_placement::load(LPCTSTR entry, LPCTSTR section)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return false;
    const CString text = app->GetProfileString(section, entry, L"");
    const std::vector<int32_t> numbers = zeph::split_ints(text.str(), L",");
    // The check stands before the first assignment, so that short text cannot change some edges
    // and not others; numbers past the fourth are ignored.
    if (numbers.size() < 4)
        return false;
    rcNormalPosition.left = numbers[0];
    rcNormalPosition.top = numbers[1];
    rcNormalPosition.right = numbers[2];
    rcNormalPosition.bottom = numbers[3];
    return true;
}

bool window_placement::restore(CWnd* window, LPCTSTR entry, LPCTSTR section)
{
    if (!window || !IsWindow(window->GetSafeHwnd()))
        return false;
    if (!load(entry, section))
        return false;
    window->SetWindowPlacement(this);
    return true;
}

bool window_placement::save(CWnd* window, LPCTSTR entry, LPCTSTR section)
{
    if (!window || !IsWindow(window->GetSafeHwnd()))
        return false;
    if (!window->GetWindowPlacement(this))
        return false;
    CWinApp* app = AfxGetApp();
    if (!app)
        return false;
    const std::wstring text = zeph::join_ints(
        {rcNormalPosition.left, rcNormalPosition.top, rcNormalPosition.right, rcNormalPosition.bottom}, L",");
    app->WriteProfileString(section, entry, text.c_str());
    return true;
}
