// A dialog showing one page at a time under an optional header picture,
// with Back, Next (captioned "finish" on the last page) and Cancel. The
// subclass makes and owns the pages; the wizard shows, hides and counts them.
#pragma once

#include "CBaseForm.h"
#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "CODStatic.h"
#include "GuiApi.h"
#include "platform/ui/afx/CPtrArray.h"

class GUI_API CBaseWizard : public CDialogBox {
public:
    static constexpr UINT DEFAULT_TEMPLATE = 562;
    static constexpr UINT DEFAULT_HEADER_BITMAP = 141;
    static constexpr UINT IDC_BACK = 1493;
    static constexpr UINT IDC_NEXT = 1403;
    static constexpr UINT IDC_HEADER = 1486;
    static constexpr UINT IDC_PAGE_AREA = 1496;
    // Next's captions: on every page but the last, and on the last.
    static constexpr UINT NEXT_TEXT = 33;
    static constexpr UINT FINISH_TEXT = 32;
    static constexpr COLORREF LINE_COLOR = 0x8F8C88;

    explicit CBaseWizard(UINT templateId = DEFAULT_TEMPLATE, UINT headerBitmapId = DEFAULT_HEADER_BITMAP,
                         CWnd* parent = nullptr);
    ~CBaseWizard() override;

    BOOL OnInitDialog() override;
    // The subclass makes its pages in the page area (client coordinates) and
    // adds them, then calls this, which shows the first page only.
    virtual void CreateViews(const CRect& pageArea);
    virtual void MoveBack();
    virtual void MoveNext();
    virtual bool CanMoveBack();
    virtual bool CanMoveNext();
    BOOL PreTranslateMessage(MSG* msg) override;
    // Ends with IDOK, then every page saves its input, in page order.
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

    int GetCurrentIndex() const { return m_nCurrent; }
    int GetPageCount() const { return m_nPageCount; }
    CBaseForm* GetPage(int index) const;

protected:
    void AddForm(CBaseForm* page);
    // Shows `page` when the wizard holds it; then the caption becomes string
    // `captionId` when that is not 0.
    void MoveToForm(CBaseForm* page, UINT captionId);
    void ShowPage(int index, int show);
    void SetNextText(UINT stringId);
    // A Tab that wrapped on a page leaves it for the wizard's next (or previous) control.
    LRESULT OnPageTab(WPARAM wParam, LPARAM lParam);

    UINT m_nHeaderBitmapId;
    int m_nCurrent = 0;
    CPtrArray m_Pages;
    int m_nPageCount = 0;
    CGraphicButton m_Back{0xFFFFFF};
    CGraphicButton m_Next{0xFFFFFF};
    CGraphicButton m_Cancel{0xFFFFFF};
    CODStatic m_Header;
    CODStatic m_PageArea;

    DECLARE_MESSAGE_MAP()
};
