// One period of Wi-Fi use: the access point's server id, how long, in which
// mode, the bytes moved over Wi-Fi and cellular, the connect times, the
// bandwidth and the devices on the network. 104 bytes in the file.
#pragma once

#include "CBehaviorRecord.h"

class RECORDSTORE_API CMeasurementRecord : public CBehaviorRecord {
public:
    static constexpr unsigned FILE_BYTES = 104;

    CMeasurementRecord() = default;

    int GetRecordType() const override { return eBehaviorMeasurement; }
    bool PersistRecord(IBinaryFile* file) const override;
    bool LoadRecord(IBinaryFile* file) override;
    bool SerializeRecord(IClientBehaviorMessage* message) const override;
    IBehaviorRecord* Clone() const override { return new CMeasurementRecord(*this); }
    void Dump() const override;

    INT64 m_cnr = 0;
    INT64 m_duration = 0;
    int m_sessionType = 0;  // 0 automatic mode, 1 manual mode
    INT64 m_wifiRx = 0;
    INT64 m_wifiTx = 0;
    INT64 m_cellRx = 0;
    INT64 m_cellTx = 0;
    INT64 m_totalConnectTime = 0;  // first good Wi-Fi check to the internet (ms)
    INT64 m_apConnectTime = 0;     // last good Wi-Fi check to the internet (ms)
    int m_bandwidth = 0;
    int m_connectedDevices = 0;

protected:
    friend class CMeasurementSession;
    // Every field, the base fields included, to 0.
    void Reset() { *this = CMeasurementRecord(); }
};
