// CWinApp, the application object, and the class library's global calls.
// The program defines exactly one object of a CWinApp-derived class; its
// constructor makes it the application. The layer's main() then initialises
// the toolkit, takes the application title from string resource 57344 unless
// the constructor was given a name, and runs InitInstance: when that gives
// FALSE the program ends with ExitInstance's code, otherwise Run() serves
// the main window until it is destroyed.
#pragma once

#include <afxwnd.h>

#include <memory>
#include <string>

#define AFX_IDS_APP_TITLE 0xE000

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();

    HICON LoadIcon(UINT nIDResource) const;

    // The application profile (see SetRegistryKey).
    CString GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue);
    // Whole numbers, stored in decimal. A missing entry, or one that is not
    // a decimal number within the range of an int, reads as nDefault.
    UINT GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue);

    CWnd* m_pMainWnd = nullptr;
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    LPCWSTR m_pszProfileName = nullptr;
    // What the program was started with after its name and options: here the
    // words of a phrase, joined by spaces; empty when there were none. A
    // resident host runs one dialog after another, and each reads here the
    // phrase of the request it answers.
    LPWSTR m_lpCmdLine = nullptr;
    // Zembra's own, beside the class library's: the command line asked for
    // the user's page to be opened for editing (--edit) instead of the dialog.
    BOOL m_bEditPage = FALSE;
    // The command line is text the person selected elsewhere: it shows
    // selected, and m_nCmdLineCutFrom (when not 0) is how many characters it
    // had before it was cut short.
    BOOL m_bSelectCmdLine = FALSE;
    std::size_t m_nCmdLineCutFrom = 0;
    // The selected text could not be had before the dialog showed (the
    // display gives it only to the window that has the keyboard): the
    // dialog reads it with ReadSelectedText once it is active.
    BOOL m_bSelectionInWindow = FALSE;
    // Zembra's own: the text selected elsewhere (the primary selection, else
    // the clipboard) as a phrase: one line, at most 2,000 characters, cut
    // at a word; nCutFrom, when not 0, is how many characters it had before.
    // For a window that has the keyboard; waits at most 300 ms, while
    // messages are dispatched. FALSE, with an empty phrase, when there is no
    // text to be had.
    BOOL ReadSelectedText(CString& strPhrase, std::size_t& nCutFrom);

    // Zembra's own, beside the class library's, and forwarded to the
    // resident host (desktop/host/): whether the user's autostart entry for
    // the host (--background, started with the desktop session) exists.
    BOOL GetHostAutostart() const;
    // Writes that entry (starting this program with --background) or removes
    // it; FALSE, with the reason in the last error, when that failed. Once
    // the dialog running now has closed, a host is started or ended to
    // match: until then this process answers for the application.
    BOOL SetHostAutostart(BOOL bAutostart);
    // Zembra's own: the key of the whole desktop that the resident host
    // answers by showing its dialog (a keysym, see RegisterHotKey, and
    // HOTKEYF_ modifiers), stored readably in the profile as
    // Settings/HotKey ("Ctrl+Alt+space"). nVirtKey 0 is none. FALSE, with
    // ERROR_NOT_SUPPORTED in the last error, where the desktop's own
    // settings bind such keys (a native Wayland window). bWithSelection:
    // the second key, whose dialog has the selected text as its phrase
    // (Settings/SelectionHotKey).
    BOOL GetHostHotKey(UINT& nVirtKey, WORD& wModifiers, BOOL bWithSelection = FALSE);
    // Stores the key (0: none) and, in a host, registers it in place of the
    // one before. FALSE, with the reason in the last error and nothing
    // stored, when it cannot be registered: another program holds it
    // (ERROR_HOTKEY_ALREADY_REGISTERED), the keyboard has no such key, or
    // the desktop binds keys itself (ERROR_NOT_SUPPORTED).
    BOOL SetHostHotKey(UINT nVirtKey, WORD wModifiers, BOOL bWithSelection = FALSE);
    // Zembra's own: the readable form of a key and HOTKEYF_ modifiers, as
    // stored ("Ctrl+Alt+space"; empty for none).
    static CString GetHotKeyText(UINT nVirtKey, WORD wModifiers);

    // Used by the entry point (afx/winmain.cpp) as it runs the start's
    // dialogs.
    void LoadAppName();
    void SetCommandLine(const std::wstring& text);

protected:
    // Names the per-user profile: <key>/<application title> under the
    // user's configuration folder.
    void SetRegistryKey(LPCWSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);

private:
    struct profile_state;
    std::unique_ptr<profile_state> m_profile;
    std::wstring m_appName;
    std::wstring m_registryKey;
    std::wstring m_cmdLine;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// Hosting of the browser control needs no preparation here.
void AfxEnableControlContainer();

// A modal message box owned by the active window, captioned with the
// application title; without an icon flag it shows the warning icon. Gives
// the id of the button pressed.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
