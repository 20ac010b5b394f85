// One partition file as the general report lists it.
#pragma once

#include "platform/WinTypes.h"

struct CPartitionInfoReport {
    DWORD m_partitionId = 0;
    UINT64 m_timeStamp = 0;
    DWORD m_size = 0;
};
