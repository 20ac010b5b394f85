/*
 * Files record keys into caption-keyed groups and readies the skin pictures, fonts and layout for
 * drawing them. The first draw loads these and then lets the derived list make its groups; until
 * then AddItem usually finds no group and stores nothing. ClearGroups moves the map nodes into a
 * spare pool, from which AddItem takes them back before it allocates.
 */
#include "CBaseGraphicList.h"

#include <iterator>

#include "NGuiGlobals.h"
#include "NResMan.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

void MakeGraphicFont(CFont& font, int weight) {
    font.CreateFontW(13, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     static_cast<BYTE>(NGuiGlobals::GetFontQuality()), DEFAULT_PITCH, u"Tahoma");
}

}  // namespace

BEGIN_MESSAGE_MAP(CBaseGraphicList, CBaseForm)
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CBaseGraphicList::CBaseGraphicList() : CBaseForm(IDD_668, 0, BACK_COLOUR) {}

CBaseGraphicList::~CBaseGraphicList() {
    if (m_hArrow) ::DestroyIcon(m_hArrow);
}

void CBaseGraphicList::OnDraw(CDC* dc) {
    // Read before the base class draws, so that nothing the base does to this state can skip the
    // set-up below.
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (!first) return;
    if (!m_hArrow) m_hArrow = NResMan::LoadResIcon(IDI_279);
    m_Rank.LoadBitmapW(IDB_297);
    m_Marker.LoadBitmapW(IDB_384);
    MakeGraphicFont(m_NormalFont, FW_NORMAL);
    MakeGraphicFont(m_BoldFont, FW_BOLD);
    MakeGraphicFont(m_BoldFont2, FW_BOLD);
    SetLayout();
    InitGroups();
}

void CBaseGraphicList::SetLayout() {
    m_Layout.icon = CRect(5, 3, 25, 23);
    m_Layout.value1 = 32;
    m_Layout.value2 = 2;
    m_Layout.picture = CRect(5, 26, 55, 76);
    m_Layout.textOrigin = CPoint(60, 27);
    // Negative x counts from the right edge: in an item 300 wide, the first wide button runs from
    // 201 to 229. Button rows 0 and 1 use the 28 by 20 size, row 2 the 25 by 25 one.
    const CRect wide[3] = {CRect(-99, 40, -71, 60), CRect(-66, 40, -38, 60), CRect(-33, 40, -5, 60)};
    const CRect square[3] = {CRect(-99, 40, -74, 65), CRect(-66, 40, -41, 65), CRect(-33, 40, -8, 65)};
    for (int i = 0; i < 3; ++i) {
        m_Layout.buttons[0][i] = wide[i];
        m_Layout.buttons[1][i] = wide[i];
        m_Layout.buttons[2][i] = square[i];
    }
    m_Layout.value3 = -30;
    m_Layout.value4 = 2;
}

CGraphicGroup* CBaseGraphicList::PlaceItem(LONG key, int& sortKey) {
    CGraphicGroup* group = GetGroupFor(key);
    if (group) sortKey = GetSortKey(key);
    return group;
}

void CBaseGraphicList::AddItem(LONG key) {
    int sortKey = 0;
    CGraphicGroup* group = PlaceItem(key, sortKey);
    if (!group) return;
    SGraphicItem item;
    item.sortKey = sortKey;
    // A refresh adds its items in key order: the group's end is tried first.
    auto hint = group->end();
    // With keys 3 and 7 present, 9 goes straight to the end, 5 gets the position of 7 as its hint,
    // and a second 7 overwrites the old item, which also zeroes its two further values.
    if (!group->empty() && std::prev(hint)->first >= key) {
        hint = group->lower_bound(key);
        if (hint != group->end() && hint->first == key) {
            hint->second = item;
            return;
        }
    }
    if (m_SpareNodes.empty()) {
        group->emplace_hint(hint, key, item);
        return;
    }
    CGraphicGroup::node_type node = std::move(m_SpareNodes.back());
    m_SpareNodes.pop_back();
    // A key can change only while its node is outside a map. Key and item are both overwritten, so
    // nothing of the node's former record survives.
    node.key() = key;
    node.mapped() = item;
    group->insert(hint, std::move(node));
}

void CBaseGraphicList::ClearGroups() {
    for (auto& [caption, group] : m_Groups)
        while (!group.empty()) m_SpareNodes.push_back(group.extract(group.begin()));
}

const CGraphicGroup* CBaseGraphicList::GetGroup(UINT captionId) const {
    auto at = m_Groups.find(captionId);
    return at == m_Groups.end() ? nullptr : &at->second;
}

CGraphicGroup* CBaseGraphicList::FindGroup(UINT captionId) {
    auto at = m_Groups.find(captionId);
    return at == m_Groups.end() ? nullptr : &at->second;
}

CGraphicGroup& CBaseGraphicList::MakeGroup(UINT captionId) { return m_Groups[captionId]; }

CGraphicGroup* CBaseGraphicList::GetGroupFor(LONG) { return nullptr; }

int CBaseGraphicList::GetSortKey(LONG) { return 0; }

void CBaseGraphicList::InitGroups() {}

void CBaseGraphicList::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    SendMessage(WM_SETREDRAW, FALSE, 0);
    CBaseForm::OnVScroll(code, pos, bar);
    SendMessage(WM_SETREDRAW, TRUE, 0);
}
