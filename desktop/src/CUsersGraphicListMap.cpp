// The location map's dialog, as the users graphic list owns it: made on the
// first request with this list as its owner, shown again on later ones.
#include "CLocationMapDlg.h"
#include "CUsersGraphicList.h"

void CUsersGraphicList::OpenLocationMap() {
    if (!m_pLocationMap) {
        auto* map = new CLocationMapDlg(this, &Groups());
        // The dialog may end without this list (its window destroyed, the
        // program's exit closing every modeless dialog): it says so as it
        // goes, so the list never keeps an address that a later dialog may
        // take over.
        map->SetOnGone([this] { m_pLocationMap = nullptr; });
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
    if (!map) return;
    map->SetOnGone(nullptr);
    delete map;
}
