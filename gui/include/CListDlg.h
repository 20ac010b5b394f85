// A dialog with a list of page names at its side and the selected page
// beside it, with OK, Cancel and Apply. The subclass makes and owns the
// pages, shows the page of the row the user selects and hides the last one.
#pragma once

#include "CBaseForm.h"
#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "COptList.h"
#include "GuiApi.h"
#include "IListDlgEvents.h"
#include "platform/ui/afx/CStatic.h"

class GUI_API CListDlg : public CDialogBox, public IListDlgEvents {
public:
    static constexpr UINT IDC_APPLY = 3;
    static constexpr UINT IDC_PAGE_LIST = 1407;
    static constexpr UINT IDC_PAGE_PLACE = 1406;

    CListDlg(UINT templateId, CWnd* parent, UINT bottomBitmapId, COLORREF buttonColour);
    ~CListDlg() override;

    // Joins the buttons, the page list and the placeholder, keeps the
    // placeholder's rectangle for the pages, hides it and has the pages made.
    BOOL OnInitDialog() override;
    // The pages saved, the changes applied and the dialog ended; a page that
    // refuses keeps the dialog open with nothing applied.
    void OnOK() override;
    // As OK, but the dialog stays open.
    virtual void OnApply();
    virtual void ApplyChanges();
    virtual bool SaveAllForms();
    // The subclass makes its pages in the page rectangle, shows the first
    // and makes it current.
    virtual void CreateForms() = 0;

    const CRect& GetFormRect() const { return m_FormRect; }
    CBaseForm* GetCurrentForm() const { return m_pCurrentForm; }
    COptList& PageList() { return m_List; }

protected:
    // A Tab that wrapped on the current page leaves it for the dialog's next
    // (or previous) control.
    LRESULT OnPageTab(WPARAM wParam, LPARAM lParam);

    COptList m_List;
    CBaseForm* m_pCurrentForm = nullptr;
    CRect m_FormRect;
    CGraphicButton m_OK;
    CGraphicButton m_Cancel;
    CGraphicButton m_Apply;
    CStatic m_Placeholder;

    DECLARE_MESSAGE_MAP()
};
