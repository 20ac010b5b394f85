// A caption list as the desktop's lists draw theirs, for the pictures of the
// framed list: grey caption rows with their text, item rows transparent over
// the bottom-left picture but for the selected one; two captions over nine
// places, the second-last row selected. The picture is the skin's soft panel,
// a backdrop the rows' text reads on (a button's face there would look like
// a button lying over the last rows).
#pragma once

#include <vector>

#include "CODListBox.h"
#include "platform/ui/CDC.h"
#include "zuvo/resources/SkinIds.h"

namespace zuvo::test {

struct PictureRow {
    int key;
    const char16_t* text;
};

class CaptionPictureList : public CODListBox {
public:
    CaptionPictureList() : CODListBox(IDB_425) {}

    void Fill() {
        SCaptionListItem* near = AddCaption(159);
        SCaptionListItem* far = AddCaption(160);
        for (size_t i = 0; i < m_Rows.size(); ++i) (i < 4 ? near : far)->m_InfoList.push_back(&m_Rows[i]);
        Redraw(false);
        Select(GetCount() - 2, TRUE);
        SetTopIndex(0);
    }

    void DrawItem(LPDRAWITEMSTRUCT item) override {
        if (!item || static_cast<int>(item->itemID) < 0) return;
        CDC* dc = CDC::FromHandle(item->hDC);
        CRect row(item->rcItem);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        if (IsCaption(item->itemData)) {
            dc->FillSolidRect(&row, 0xC8A070);
            dc->SetTextColor(0xFFFFFF);
            dc->TextOut(row.left + 4, row.top + 3, GetCaptionText(static_cast<int>(item->itemID)));
        } else {
            if (item->itemState & ODS_SELECTED) dc->FillSolidRect(&row, SELECTED_BACK_COLOR);
            dc->SetTextColor(0x202020);
            dc->TextOut(row.left + 12, row.top + 1, CString(reinterpret_cast<const PictureRow*>(item->itemData)->text));
        }
        dc->SetBkMode(oldMode);
    }

protected:
    int CompareCond(void* a, void* b) override {
        return static_cast<PictureRow*>(a)->key > static_cast<PictureRow*>(b)->key ? 1 : 0;
    }

private:
    std::vector<PictureRow> m_Rows = {{3, u"Harbour Cafe"}, {1, u"Airport Lounge"}, {2, u"City Library"},
                                      {5, u"Station Hall"}, {4, u"Museum Court"},   {6, u"Old Market"},
                                      {7, u"Riverside"},    {8, u"Town Square"},    {9, u"Park Gate"}};
};

}  // namespace zuvo::test
