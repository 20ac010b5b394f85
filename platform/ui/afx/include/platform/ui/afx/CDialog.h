// The framework's dialog: a window made from a dialog template found through
// the framework's resource search, run modally by DoModal (a loop of its own
// with idle processing, nesting freely) or made modeless by Create.
// PreTranslateMessage hands the dialog's keys to IsDialogMessageW.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/afx/CWnd.h"

// Sent to a modal window while its loop is idle (wParam MSGF_DIALOGBOX,
// lParam the idle count); an answer of 0 ends the idle round.
#define WM_KICKIDLE 0x036Au

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    // Disables the owner, runs the dialog until EndDialog, enables and
    // activates the owner again, and returns EndDialog's value; -1 when the
    // dialog could not be made or a WM_QUIT ended the loop (the quit is
    // posted again for the loop outside).
    virtual INT_PTR DoModal();
    using CWnd::Create;
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATEW dlgTemplate, CWnd* parent = nullptr);
    // Ends a modal loop with `result` (from inside or outside it).
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Runs the window's modal loop until EndModalLoop; returns its result.
    int RunModalLoop(DWORD flags = 0);
    void EndModalLoop(int result);
    BOOL ContinueModal() const { return m_continueModal; }

protected:
    LPCWSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;
    int m_nModalResult = -1;

private:
    static INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    BOOL CreateFrom(LPCWSTR name, LPCDLGTEMPLATEW dlgTemplate, HWND parent);
    bool m_continueModal = false;
};

// Flags of RunModalLoop.
#define MLF_NOIDLEMSG 0x0001u
#define MLF_NOKICKIDLE 0x0002u
#define MLF_SHOWONIDLE 0x0004u
