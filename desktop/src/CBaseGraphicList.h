// A form that lays items out graphically in groups, each group keyed by the
// string id of the caption its items belong to. An item is the key of a
// record of the application logic (never its address): whoever reads a
// group fetches each record again by key and skips the ones that are gone.
// Each item carries its sort key and two further values (zero when added).
// Derived lists say which group an item goes to and with which sort key,
// and make their groups at the first draw.
#pragma once

#include <map>
#include <vector>

#include "CBaseBitmap.h"
#include "CBaseForm.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/afx/CRect.h"

class CScrollBar;

struct SGraphicItem {
    int sortKey = 0;
    int value1 = 0;
    int value2 = 0;
};

// One group: the items by record key.
using CGraphicGroup = std::map<LONG, SGraphicItem>;

class CBaseGraphicList : public CBaseForm {
public:
    static constexpr UINT TEMPLATE_ID = 668;
    static constexpr COLORREF BACK_COLOUR = 0xFFFFFF;

    // Where an item's parts go; negative x values count from the right edge.
    struct SLayout {
        CRect icon;
        int value1 = 0;
        int value2 = 0;
        CRect picture;
        CPoint textOrigin;
        CRect buttons[3][3];
        int value3 = 0;
        int value4 = 0;
    };

    CBaseGraphicList();
    ~CBaseGraphicList() override;

    // Stores the item in the group GetGroupFor gives, with GetSortKey's key;
    // nothing when it gives none.
    void AddItem(LONG key);
    // Every group loses its items; the groups stay.
    void ClearGroups();
    const std::map<UINT, CGraphicGroup>& Groups() const { return m_Groups; }
    // The group of a caption; null when there is none.
    const CGraphicGroup* GetGroup(UINT captionId) const;
    const SLayout& Layout() const { return m_Layout; }

    void OnDraw(CDC* dc) override;

protected:
    // The group the item belongs to; none here.
    virtual CGraphicGroup* GetGroupFor(LONG key);
    virtual int GetSortKey(LONG key);
    // The item's group (null for none) and its sort key; here GetGroupFor
    // and GetSortKey. A derived list whose two answers come from one record
    // reads the record once here.
    virtual CGraphicGroup* PlaceItem(LONG key, int& sortKey);
    // Makes the derived list's groups; none here.
    virtual void InitGroups();

    // The caption's group, made empty when it is new.
    CGraphicGroup& MakeGroup(UINT captionId);
    CGraphicGroup* FindGroup(UINT captionId);
    void SetLayout();
    // Scrolls with the redrawing switched off, so the form does not flicker.
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);

    CFont m_NormalFont;
    CFont m_BoldFont;
    CFont m_BoldFont2;
    std::map<UINT, CGraphicGroup> m_Groups;
    HICON m_hArrow = nullptr;  // 279, an icon of the skin
    CBaseBitmap m_Rank;        // 297
    CBaseBitmap m_Marker;      // 384
    SLayout m_Layout;

private:
    // The emptied groups' nodes, which the next items take again: a refresh
    // that empties and refills thousands of items allocates nothing.
    std::vector<CGraphicGroup::node_type> m_SpareNodes;

    DECLARE_MESSAGE_MAP()
};
