// The location map's dialog, as the users graphic list owns it: made on the
// first request with this list as its owner, shown again on later ones.
#include "CDialogBox.h"
#include "CLocationMapDlg.h"
#include "CUsersGraphicList.h"

namespace {

// The program closes every open modeless dialog at its exit (which deletes
// the map); a dialog still listed is alive.
bool IsOpenDialog(const CLocationMapDlg* map) {
    for (INT_PTR i = 0; i < CDialogBox::m_OpenDlgs.GetSize(); ++i)
        if (CDialogBox::m_OpenDlgs.GetAt(i) == map) return true;
    return false;
}

}  // namespace

void CUsersGraphicList::OpenLocationMap() {
    if (m_pLocationMap && !IsOpenDialog(m_pLocationMap)) m_pLocationMap = nullptr;
    if (!m_pLocationMap) {
        auto* map = new CLocationMapDlg(this, &Groups());
        if (!map->Create(this)) {
            delete map;
            return;
        }
        m_pLocationMap = map;
    }
    m_pLocationMap->ShowWindow(SW_SHOW);
    m_pLocationMap->View().Invalidate();
}

void CUsersGraphicList::CloseLocationMap() {
    CLocationMapDlg* map = m_pLocationMap;
    m_pLocationMap = nullptr;
    if (map && IsOpenDialog(map)) delete map;
}
