#include "CMeasurementSession.h"

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CClientPrefs.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "CStatisticsDatabase.h"
#include "ILock.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "SAPInfo.h"
#include "UsageTraceIds.h"

namespace {
constexpr unsigned FILE_ID = NUsageTrace::FILE_MEASUREMENT_SESSION;
constexpr unsigned MSG_INTERNET = 4211;
constexpr unsigned MSG_BANDWIDTH = 4212;
constexpr unsigned MSG_CHECK_WIFI = 4213;
constexpr unsigned MSG_START_UP = 4214;
constexpr unsigned MSG_DISCONNECT = 4215;
constexpr unsigned MSG_TERMINATION = 4216;
constexpr unsigned MSG_DEVICE_COUNT = 4217;

constexpr INT64 NOT_MEASURED = CMeasurementSession::illegal_value;

template <typename... Args>
void Trace(unsigned line, unsigned message, const char* format, Args... args) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, line, LOG_LEVEL_TRACE, message, format, args...);
}

CMachineProperty AppValue(const WCHAR* name) { return CMachineProperty(name, NRegEntries::APP_PROP_PATH); }

// The bytes moved since the start counters; both "not measured" when a
// counter is unknown or went backwards (the adapter was reset).
void Difference(INT64 rx, INT64 tx, INT64 rxStart, INT64 txStart, INT64& outRx, INT64& outTx) {
    if (rxStart == NOT_MEASURED || txStart == NOT_MEASURED || rx < rxStart || tx < txStart) {
        outRx = outTx = NOT_MEASURED;
        return;
    }
    outRx = rx - rxStart;
    outTx = tx - txStart;
}
}  // namespace

CMeasurementSession& CMeasurementSession::GetInstance() {
    static CMeasurementSession instance;
    return instance;
}

CMeasurementSession::CMeasurementSession() : CMeasurementSession(nullptr) {}

CMeasurementSession::CMeasurementSession(CStatisticsDatabase* statistics)
    : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))), m_statistics(statistics) {}

CMeasurementSession::~CMeasurementSession() { delete m_lock; }

INT64 CMeasurementSession::Now() const {
    return m_clock ? m_clock() : static_cast<INT64>(NTimeMan::GetMilliSecSince1970());
}

CStatisticsDatabase& CMeasurementSession::Statistics() {
    return m_statistics ? *m_statistics : CStatisticsDatabase::GetInstance();
}

bool CMeasurementSession::IsLanOrAdHoc(const SAPInfo* ap) {
    return CRuntimeDatabase::GetInstance().IsLanConnected() || (ap && ap->IsAdHoc());
}

void CMeasurementSession::SetInitialMeasurementValues() {
    CAutoLock hold(m_lock);
    m_wifiRxStart = m_wifiTxStart = NOT_MEASURED;
    m_firstGoodCheck = m_lastGoodCheck = NOT_MEASURED;
    m_internetStart = NOT_MEASURED;
    m_bandwidth = m_deviceCount = static_cast<int>(NOT_MEASURED);
    m_cnr = 0;
    m_mode = MODE_UNKNOWN;
    m_firstCheckPending = true;
    m_connected = false;
}

void CMeasurementSession::StartUpEvent(INT64 cellRx, INT64 cellTx) {
    CAutoLock hold(m_lock);
    Trace(__LINE__, MSG_START_UP, "%I64d|%I64d|", cellRx, cellTx);
    if (!m_notStarted) return;
    SetInitialMeasurementValues();
    m_cellRxStart = cellRx;
    m_cellTxStart = cellTx;
    m_notStarted = false;
    m_periodStart = Now();
}

void CMeasurementSession::InternetEvent(INT64 wifiRx, INT64 wifiTx, const SAPInfo* ap) {
    CAutoLock hold(m_lock);
    if (m_notStarted) return;
    INT64 cnr = ap ? static_cast<INT64>(ap->m_topology.GetCNRID()) : 0;
    bool lanOrAdHoc = IsLanOrAdHoc(ap);
    Trace(__LINE__, MSG_INTERNET, "%I64d|%I64d|%I64d|%d|", wifiRx, wifiTx, cnr, lanOrAdHoc ? 1 : 0);
    if (lanOrAdHoc) return;
    if (!m_connected) {
        m_internetStart = Now();
        m_wifiRxStart = wifiRx;
        m_wifiTxStart = wifiTx;
        m_connected = true;
    }
    if (m_cnr == 0) m_cnr = cnr;
}

void CMeasurementSession::BandwidthEvent(int value) {
    CAutoLock hold(m_lock);
    Trace(__LINE__, MSG_BANDWIDTH, "%d|", value);
    if (m_notStarted) return;
    m_bandwidth = value / 8;
}

void CMeasurementSession::DeviceCountEvent(int count) {
    CAutoLock hold(m_lock);
    Trace(__LINE__, MSG_DEVICE_COUNT, "%d|", count);
    m_deviceCount = count;
}

void CMeasurementSession::CheckWiFiEvent(bool wifiOk, bool manualMode) {
    CAutoLock hold(m_lock);
    Trace(__LINE__, MSG_CHECK_WIFI, "%d|%d|", wifiOk ? 1 : 0, manualMode ? 1 : 0);
    if (m_notStarted) return;
    int mode = manualMode ? 1 : 0;
    if (mode != m_mode) {
        // The checks of the other mode say nothing about this one.
        m_firstGoodCheck = m_lastGoodCheck = NOT_MEASURED;
        m_firstCheckPending = true;
        m_mode = mode;
    }
    if (!wifiOk) return;
    INT64 now = Now();
    if (m_firstCheckPending) {
        m_firstGoodCheck = now;
        m_firstCheckPending = false;
    }
    m_lastGoodCheck = now;
}

void CMeasurementSession::DisconnectEvent(INT64 wifiRx, INT64 wifiTx, INT64 cellRx, INT64 cellTx, const SAPInfo* ap) {
    CAutoLock hold(m_lock);
    if (m_notStarted) return;
    bool lanOrAdHoc = IsLanOrAdHoc(ap);
    Trace(__LINE__, MSG_DISCONNECT, "%I64d|%I64d|%I64d|%I64d|%d|%d|", wifiRx, wifiTx, cellRx, cellTx,
          lanOrAdHoc ? 1 : 0, m_connected ? 1 : 0);
    if (lanOrAdHoc) {
        SetInitialMeasurementValues();
        m_cellRxStart = cellRx;
        m_cellTxStart = cellTx;
        return;
    }
    if (m_connected && cellRx == NOT_MEASURED && cellTx == NOT_MEASURED) {
        PackData(wifiRx, wifiTx, NOT_MEASURED, NOT_MEASURED);
        SetInitialMeasurementValues();
        m_cellRxStart = m_cellTxStart = NOT_MEASURED;
        m_wifiRxStart = wifiRx;
        m_wifiTxStart = wifiTx;
        m_periodStart = Now();
        m_record.Reset();
        return;
    }
    SetInitialMeasurementValues();
    if (m_terminating) SaveCellularData(cellRx, cellTx);
}

void CMeasurementSession::TerminationEvent(INT64 wifiRx, INT64 wifiTx, INT64 cellRx, INT64 cellTx, const SAPInfo* ap) {
    CAutoLock hold(m_lock);
    if (m_notStarted) return;
    Trace(__LINE__, MSG_TERMINATION, "%I64d|%I64d|%I64d|", wifiRx, wifiTx, cellRx);
    m_terminating = true;
    DisconnectEvent(wifiRx, wifiTx, cellRx, cellTx, ap);
}

void CMeasurementSession::ProviderEvent(bool success, INT64 cnr, const CZuvoString& ssid, unsigned error) {
    CAutoLock hold(m_lock);
    if (success == m_lastProviderSuccess && cnr == m_lastProviderCnr && ssid == m_lastProviderSsid &&
        error == m_lastProviderError)
        return;
    Statistics().AddProviderRecord(success, cnr, ssid, error);
    m_lastProviderSuccess = success;
    m_lastProviderCnr = cnr;
    m_lastProviderSsid = ssid;
    m_lastProviderError = error;
}

void CMeasurementSession::PackData(INT64 wifiRx, INT64 wifiTx, INT64 cellRx, INT64 cellTx) {
    CAutoLock hold(m_lock);
    INT64 now = Now();
    m_record.SetUserId(static_cast<INT64>(CClientPrefs::GetInstance().GetUserID()));
    Difference(wifiRx, wifiTx, m_wifiRxStart, m_wifiTxStart, m_record.m_wifiRx, m_record.m_wifiTx);
    Difference(cellRx, cellTx, m_cellRxStart, m_cellTxStart, m_record.m_cellRx, m_record.m_cellTx);
    if (!m_cellularRead) {
        m_cellularRead = true;
        INT64 savedRx = 0, savedTx = 0;
        ReadCellularData(savedRx, savedTx);
        // The previous run's last period is reported with this one record:
        // a field not measured here takes the saved count as it is.
        if (savedRx != 0 || savedTx != 0) {
            m_record.m_cellRx = (m_record.m_cellRx == NOT_MEASURED ? 0 : m_record.m_cellRx) + savedRx;
            m_record.m_cellTx = (m_record.m_cellTx == NOT_MEASURED ? 0 : m_record.m_cellTx) + savedTx;
        }
    }
    m_record.m_cnr = m_cnr;
    m_record.m_bandwidth = m_bandwidth;
    m_record.m_connectedDevices = m_deviceCount;
    m_record.m_sessionType = m_mode == MODE_UNKNOWN ? 0 : m_mode;

    bool internet = m_internetStart != NOT_MEASURED;
    m_record.SetCreationTimeLocal(internet ? m_periodStart + static_cast<INT64>(NTimeMan::GetTimeZone()) * 3600
                                           : NOT_MEASURED);
    m_record.m_duration = internet && now > m_internetStart ? now - m_periodStart : NOT_MEASURED;
    m_record.m_totalConnectTime = m_mode == 1 || !internet || m_firstGoodCheck == NOT_MEASURED ||
                                          m_internetStart <= m_firstGoodCheck
                                      ? NOT_MEASURED
                                      : m_internetStart - m_firstGoodCheck;
    m_record.m_apConnectTime = !internet || m_firstGoodCheck == NOT_MEASURED || m_internetStart <= m_lastGoodCheck
                                   ? NOT_MEASURED
                                   : m_internetStart - m_lastGoodCheck;
    Statistics().AddRecord(&m_record);
}

void CMeasurementSession::SaveCellularData(INT64 cellRx, INT64 cellTx) {
    INT64 rx = 0, tx = 0;
    // Nothing is kept when a counter is unknown (no modem) or went backwards.
    if (m_cellRxStart != NOT_MEASURED && m_cellTxStart != NOT_MEASURED && cellRx != NOT_MEASURED &&
        cellTx != NOT_MEASURED && cellRx >= m_cellRxStart && cellTx >= m_cellTxStart) {
        rx = cellRx - m_cellRxStart;
        tx = cellTx - m_cellTxStart;
    }
    AppValue(NRegEntries::PROP_CELLULAR_RX).Set64(static_cast<UINT64>(rx));
    AppValue(NRegEntries::PROP_CELLULAR_TX).Set64(static_cast<UINT64>(tx));
}

void CMeasurementSession::ReadCellularData(INT64& cellRx, INT64& cellTx) {
    CMachineProperty rx = AppValue(NRegEntries::PROP_CELLULAR_RX);
    CMachineProperty tx = AppValue(NRegEntries::PROP_CELLULAR_TX);
    cellRx = static_cast<INT64>(rx.Get64());
    cellTx = static_cast<INT64>(tx.Get64());
    rx.Set64(0);
    tx.Set64(0);
}
