// The options dialog's page list: bold rows of 30 pixels, two of them
// unavailable (drawn grey, passed over by the keys) until the program is
// connected to the server or shows its advanced settings; another available
// row selected tells the dialog.
#pragma once

#include "CODListBox.h"
#include "IListDlgEvents.h"

class GUI_API COptList : public CODListBox {
public:
    static constexpr int ROW_HEIGHT = 30;
    // Posted to the parent on Tab with the list as wParam.
    static constexpr UINT WM_LIST_TAB = WM_USER + 301;
    // Grey that reads on the white rows (about 4:1), as disabled lists draw.
    static constexpr COLORREF UNAVAILABLE_TEXT_COLOR = 0x808080;

    COptList();
    ~COptList() override;

    void SetListHandler(IListDlgEvents* handler);
    // The frame's top side.
    void SetTop(bool top);
    void SetConToServer(bool connected);
    void SetShowAdvanced(bool show);
    // Selects the row; when it is then the selection it is the one the
    // dialog shows.
    void Select(UINT index, BOOL select);
    void Select(int index, BOOL select) override;
    bool IsRowAvailable(int row) const;

    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;

protected:
    void PreSubclassWindow() override;
    void OnSelChange();
    // The list box's own key handling, then an unavailable row it selected
    // is passed over.
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void SkipUnavailable(int before);

    IListDlgEvents* m_pHandler = nullptr;
    int m_LastSel = 0;
    bool m_ConToServer = false;
    bool m_ShowAdvanced = false;

    DECLARE_MESSAGE_MAP()
};
