// The location map's dialog, as the users graphic list owns it.
#include "CUsersGraphicList.h"

void CUsersGraphicList::OpenLocationMap() {
    // The location map's dialog is made here once it exists.
}

void CUsersGraphicList::CloseLocationMap() { m_pLocationMap = nullptr; }
