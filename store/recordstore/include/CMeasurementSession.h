// Turns the connection engine's events into usage statistics: follows one
// period of Wi-Fi use at a time, from the engine's start (or the end of the
// previous period) through the first verified internet access to the
// disconnection, and then adds a measurement record to the statistics
// store. LAN and ad hoc connections never make a record. At shutdown the
// cellular modem's byte counts of the last period are kept in the machine
// hive, and the first record of the next run reports them.
//
// The session's lock is taken before the statistics store's, never after.
#pragma once

#include <functional>

#include "CMeasurementRecord.h"
#include "CZuvoString.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class ILock;
class CStatisticsDatabase;
struct SAPInfo;

class RECORDSTORE_API CMeasurementSession {
public:
    static constexpr INT64 illegal_value = -1;
    // The mode before the first Wi-Fi check tells it.
    static constexpr int MODE_UNKNOWN = 2;

    static CMeasurementSession& GetInstance();
    virtual ~CMeasurementSession();

    void StartUpEvent(INT64 cellRx, INT64 cellTx);
    void InternetEvent(INT64 wifiRx, INT64 wifiTx, const SAPInfo* ap);
    // value in the engine's unit; kept divided by 8.
    void BandwidthEvent(int value);
    void DeviceCountEvent(int count);
    void CheckWiFiEvent(bool wifiOk, bool manualMode);
    void DisconnectEvent(INT64 wifiRx, INT64 wifiTx, INT64 cellRx, INT64 cellTx, const SAPInfo* ap);
    void TerminationEvent(INT64 wifiRx, INT64 wifiTx, INT64 cellRx, INT64 cellTx, const SAPInfo* ap);
    // A provider-login result; an exact repeat of the previous one is dropped.
    void ProviderEvent(bool success, INT64 cnr, const CZuvoString& ssid, unsigned error);

protected:
    CMeasurementSession();
    // The store the records go to (the process's unless a test gives another).
    explicit CMeasurementSession(CStatisticsDatabase* statistics);

    void PackData(INT64 wifiRx, INT64 wifiTx, INT64 cellRx, INT64 cellTx);
    void SaveCellularData(INT64 cellRx, INT64 cellTx);
    // The counts kept at the previous shutdown, set to 0 in the registry.
    void ReadCellularData(INT64& cellRx, INT64& cellTx);
    void SetInitialMeasurementValues();

private:
    friend class CMeasurementSessionProbe;

    CMeasurementSession(const CMeasurementSession&);
    CMeasurementSession& operator=(const CMeasurementSession&);

    static bool IsLanOrAdHoc(const SAPInfo* ap);
    INT64 Now() const;
    CStatisticsDatabase& Statistics();

    ILock* m_lock;
    CStatisticsDatabase* m_statistics;
    // Milliseconds since 1970; the system clock unless a test gives its own.
    std::function<INT64()> m_clock;
    bool m_notStarted = true;
    bool m_cellularRead = false;
    bool m_firstCheckPending = true;
    bool m_connected = false;
    bool m_terminating = false;
    CMeasurementRecord m_record;
    INT64 m_firstGoodCheck = illegal_value;
    INT64 m_lastGoodCheck = illegal_value;
    INT64 m_internetStart = illegal_value;
    INT64 m_periodStart = 0;
    INT64 m_wifiRxStart = illegal_value;
    INT64 m_wifiTxStart = illegal_value;
    INT64 m_cellRxStart = 0;
    INT64 m_cellTxStart = 0;
    INT64 m_cnr = 0;
    int m_bandwidth = static_cast<int>(illegal_value);
    int m_deviceCount = static_cast<int>(illegal_value);
    int m_mode = MODE_UNKNOWN;

    // The previous provider-login result.
    bool m_lastProviderSuccess = false;
    INT64 m_lastProviderCnr = 0;
    CZuvoString m_lastProviderSsid;
    unsigned m_lastProviderError = 0;
};
