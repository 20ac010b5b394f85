// A skinned list whose rows each carry a check box, sorted by their texts.
#pragma once

#include "CCheckButton.h"
#include "CODListBox.h"

struct GUI_API SCheckListItem {
    CString m_Text;
    CCheckButton m_CheckBox;
    bool m_Checked = false;
};

class GUI_API CODCheckListbox : public CODListBox {
public:
    // The id of every row's check box.
    static constexpr UINT CHECK_BOX_CTRL_ID = 1000;

    CODCheckListbox();
    ~CODCheckListbox() override;

    // The new row, or LB_ERR.
    int Add(const WCHAR* text, bool checked);
    // The list owns the record from here on (also when the row cannot be made).
    int Add(SCheckListItem* item);
    SCheckListItem* GetItem(int row) const;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    int CompareItem(LPCOMPAREITEMSTRUCT item) override;

protected:
    void FreeStoredData(DWORD_PTR data) override;
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnDestroy();
    // A click on a row's check box selects that row.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    const CSize* m_pCheckSize = nullptr;
    bool m_Destroying = false;

    DECLARE_MESSAGE_MAP()
};
