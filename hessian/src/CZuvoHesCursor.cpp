#include "CZuvoHesCursor.h"

#include "ZuvoHesStatus.h"

int CZuvoHesCursor::Take(uint32_t n, const BYTE** bytes) {
    if (n > m_size - m_position) return ZUVO_HES_E_NO_DATA;
    *bytes = m_pData + m_position;
    m_position += n;
    return ZUVO_HES_OK;
}

int CZuvoHesCursor::Untake(uint32_t n) {
    if (n > m_position) return ZUVO_HES_E_NOTHING_THERE;
    m_position -= n;
    return ZUVO_HES_OK;
}
