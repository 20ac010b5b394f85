// The community connect answer about one access point, kept with the user's
// preferences. The fields' meanings belong to the community library.
#pragma once

#include "CMacAddr.h"
#include "CSsid.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

struct RECORDSTORE_API CAcnrInf {
    static constexpr unsigned TEXT_BYTES = 255;

    CAcnrInf() { m_text[0] = 0; }

    UINT64 m_id = 0;
    CMacAddr m_mac;
    CSsid m_ssid;
    WORD m_number = 0;
    BYTE m_byte1 = 0;
    BYTE m_byte2 = 0;
    char m_text[TEXT_BYTES];
};
