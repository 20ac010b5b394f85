#include "CDatabaseManager.h"

CDatabaseManager& CDatabaseManager::GetInstance() {
    static CDatabaseManager* instance = new CDatabaseManager;
    return *instance;
}

// No access point is chosen until the operating modes exist.
SAPInfo* CDatabaseManager::GetDefaultAP() { return m_pDefaultAP; }
