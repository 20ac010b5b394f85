// The result of a provider login (type 9 refused, 10 succeeded): an event
// with the access point's server id, its network name and the error code.
#pragma once

#include "CEventRecord.h"
#include "CZuvoString.h"

class RECORDSTORE_API CProviderRecord : public CEventRecord {
public:
    explicit CProviderRecord(eBehaviorRecordType type);
    CProviderRecord(eBehaviorRecordType type, INT64 cnr, const CZuvoString& ssid, unsigned errorCode);

    bool PersistRecord(IBinaryFile* file) const override;
    bool LoadRecord(IBinaryFile* file) override;
    bool SerializeRecord(IClientBehaviorMessage* message) const override;
    IBehaviorRecord* Clone() const override { return new CProviderRecord(*this); }
    void Dump() const override;

    void SetCNR(INT64 cnr) { m_cnr = cnr; }
    INT64 GetCNR() const { return m_cnr; }
    void SetSSID(const CZuvoString& ssid) { m_ssid = ssid; }
    const CZuvoString& GetSSID() const { return m_ssid; }
    void SetErrCode(unsigned code) { m_errorCode = code; }
    unsigned GetErrCode() const { return m_errorCode; }

private:
    INT64 m_cnr = 0;
    CZuvoString m_ssid;
    unsigned m_errorCode = 0;
};
