// The framework's wizard: CPropertySheet holds CPropertyPage objects, runs
// the window system's property sheet (wizard mode) modelessly under a modal
// loop of its own, and turns the sheet's notices into the pages' virtual
// calls. DoModal ends with ID_WIZFINISH or IDCANCEL.
#pragma once

#include <vector>

#include "platform/ui/CommonControls.h"
#include "platform/ui/afx/CDialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId);
    explicit CPropertyPage(LPCWSTR templateName);

    // The page's record; the sheet copies it when it opens (pfnDlgProc and
    // lParam are the framework's).
    PROPSHEETPAGEW m_psp{};

    // FALSE keeps the page from being shown (the sheet passes over it).
    virtual BOOL OnSetActive();
    // FALSE keeps the page.
    virtual BOOL OnKillActive();
    // 0 moves to the neighbour, -1 stays, a template id moves there.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    // FALSE keeps the sheet open.
    virtual BOOL OnWizardFinish();
    // FALSE keeps the sheet open.
    virtual BOOL OnQueryCancel();
    // The sheet was cancelled (every page made is told): calls OnCancel.
    virtual void OnReset();
    // The sheet ends itself: a page's OK and Cancel do nothing of their own.
    void OnOK() override;
    void OnCancel() override;

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The page's keys belong to the sheet's dialog manager.
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    friend class CPropertySheet;
    static INT_PTR PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

class CPropertySheet : public CWnd {
public:
    CPropertySheet() = default;
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);

    // The sheet's record; the program may add flags (PSH_WIZARD_LITE ...).
    PROPSHEETHEADERW m_psh{};

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(CPropertyPage* page) const;
    void SetWizardMode();
    // Before the sheet opens: the page it starts on.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Posted, as the sheet's buttons change after the current notice.
    void SetWizardButtons(DWORD flags);
    void PressButton(int button);
    // Ends the modal loop with `result`.
    void EndDialog(int result);

    // ID_WIZFINISH or IDCANCEL (or the EndDialog result); -1 when the sheet
    // could not be made.
    virtual INT_PTR DoModal();
    // Called when the sheet's window opens; the default lets the sheet make
    // its buttons and first page.
    virtual BOOL OnInitDialog();
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;

private:
    std::vector<CPropertyPage*> m_pages;
    std::vector<PROPSHEETPAGEW> m_records;
    bool m_ended = false;
    int m_endResult = IDCANCEL;
};
