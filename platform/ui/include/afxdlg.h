// CDialog: a window made from a dialog template, run modally by DoModal.
#pragma once

#include <afxwnd.h>

#include <functional>
#include <vector>

// The context of one data exchange between a dialog and its controls.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) noexcept
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
    {
    }

    // Aborts the exchange; UpdateData then gives FALSE.
    [[noreturn]] void Fail();

    // Work an exchange function leaves for the end of the exchange (a web
    // page's writes are made together): UpdateData runs it, in the order
    // given, once DoDataExchange has returned or failed.
    void AtEnd(std::function<void()> work) { m_atEnd.push_back(std::move(work)); }
    void RunAtEnd();

    BOOL m_bSaveAndValidate; // TRUE: controls into members; FALSE: members into controls
    CWnd* m_pDlgWnd;

private:
    std::vector<std::function<void()>> m_atEnd;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Creates the window from the template, centred on its owner or the
    // screen, initialises it, shows it and runs a nested main loop until
    // EndDialog or close. Gives EndDialog's result, or -1 when the window
    // could not be made or was destroyed during initialisation.
    virtual INT_PTR DoModal();
    // Ends the modal loop; DoModal then hides and destroys the window.
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();

protected:
    virtual void OnOK();
    virtual void OnCancel();
    // WM_CLOSE becomes IDCANCEL, as the dialog manager does it.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A dialog destroyed while running ends its modal loop.
    void PostNcDestroy() override;

    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

private:
    int m_nModalResult = -1;
    void* m_modalLoop = nullptr;

    DECLARE_MESSAGE_MAP()
};
