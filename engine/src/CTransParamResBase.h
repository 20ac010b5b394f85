// Results of the server transaction layer: that a transaction is over (a
// server transaction's result never says how its exchange went; the clients
// learn that from the C2A notifications).
#pragma once

#include <cstdint>

class CTransParamResBase {
public:
    CTransParamResBase(int32_t status, int32_t origin) : m_status(status), m_origin(origin) {}
    virtual ~CTransParamResBase();
    virtual void Trace() const;

    CTransParamResBase(const CTransParamResBase&) = delete;
    CTransParamResBase& operator=(const CTransParamResBase&) = delete;

    int32_t m_status;
    int32_t m_userValue = 0;
    uint16_t m_transId = 0;
    // 0: a server transaction's result, the only kind that is posted.
    int32_t m_origin;
    uint8_t m_userData = 0;
};

class CSrvTransParamRes : public CTransParamResBase {
public:
    explicit CSrvTransParamRes(int32_t status) : CTransParamResBase(status, 0) {}
};
