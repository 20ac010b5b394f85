#include "SDefaultApView.h"

#include "CAPDatabase.h"
#include "CDatabaseManager.h"
#include "SAPInfo.h"

SDefaultApView SDefaultApView::Take() {
    SDefaultApView view;
    // The lookup takes the lock too; holding it across the copy keeps the
    // record in the map and its fields whole until the copy is done.
    CAPInfoMapLocker hold;
    if (const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP()) {
        view.present = true;
        view.adHoc = ap->IsAdHoc();
        view.topology = ap->m_topology;
        view.clientAddress = ap->m_connectivity.GetClientIPAddress();
        view.browserOpen = ap->IsBrowserOpen();
    }
    return view;
}
