#include <memory>

#include "CBehaviorRecord.h"
#include "CClientPrefs.h"
#include "CEventRecord.h"
#include "CLogger.h"
#include "CMeasurementRecord.h"
#include "CPersistData.h"
#include "CProviderRecord.h"
#include "IClientBehaviorMessage.h"
#include "LittleEndian.h"
#include "NTimeMan.h"
#include "UsageTraceIds.h"

namespace {
constexpr unsigned FILE_ID = NUsageTrace::FILE_BEHAVIOR_RECORDS;
constexpr unsigned MSG_MEASUREMENT = 4201;
constexpr unsigned MSG_EVENT = 4202;
constexpr unsigned MSG_PROVIDER = 4203;

using NLittleEndian::Read;
using NLittleEndian::Write;
}  // namespace

INT64 CBehaviorRecord::LocalNow() {
    // Whole hours times 3600 (not 3,600,000): the clock the service has
    // always received these records in.
    return static_cast<INT64>(NTimeMan::GetMilliSecSince1970()) + static_cast<INT64>(NTimeMan::GetTimeZone()) * 3600;
}

void CBehaviorRecord::PersistBase(IBinaryFile* file) const {
    Write<INT64>(file, m_creationTimeServer);
    Write<INT64>(file, m_creationTimeLocal);
    Write<INT64>(file, m_userId);
}

bool CBehaviorRecord::LoadBase(IBinaryFile* file) {
    return Read(file, m_creationTimeServer) && Read(file, m_creationTimeLocal) && Read(file, m_userId);
}

// --- measurement ---

bool CMeasurementRecord::PersistRecord(IBinaryFile* file) const {
    if (!file) return false;
    Write<DWORD>(file, static_cast<DWORD>(GetRecordType()));
    PersistBase(file);
    Write<INT64>(file, m_cnr);
    Write<INT64>(file, m_duration);
    Write<int32_t>(file, m_sessionType);
    Write<INT64>(file, m_wifiRx);
    Write<INT64>(file, m_wifiTx);
    Write<INT64>(file, m_cellRx);
    Write<INT64>(file, m_cellTx);
    Write<INT64>(file, m_totalConnectTime);
    Write<INT64>(file, m_apConnectTime);
    Write<int32_t>(file, m_bandwidth);
    Write<int32_t>(file, m_connectedDevices);
    return true;
}

bool CMeasurementRecord::LoadRecord(IBinaryFile* file) {
    if (!file) return false;
    // Read into a copy so that a record cut short leaves this one as it was.
    CMeasurementRecord r(*this);
    bool whole = r.LoadBase(file) && Read(file, r.m_cnr) && Read(file, r.m_duration) && Read(file, r.m_sessionType) &&
                 Read(file, r.m_wifiRx) && Read(file, r.m_wifiTx) && Read(file, r.m_cellRx) && Read(file, r.m_cellTx) &&
                 Read(file, r.m_totalConnectTime) && Read(file, r.m_apConnectTime) && Read(file, r.m_bandwidth) &&
                 Read(file, r.m_connectedDevices);
    if (whole) *this = r;
    return whole;
}

bool CMeasurementRecord::SerializeRecord(IClientBehaviorMessage* message) const {
    if (!message) return false;
    return message->AddMeasurementInfo(GetRecordType(), m_userId, m_cnr, m_creationTimeServer, m_creationTimeLocal,
                                       m_duration, m_sessionType, m_wifiRx, m_wifiTx, m_cellRx, m_cellTx,
                                       m_totalConnectTime, m_apConnectTime, m_bandwidth, m_connectedDevices);
}

void CMeasurementRecord::Dump() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_MEASUREMENT,
                    "%d|%I64d|%I64d|%I64d|%I64d|%I64d|%I64d|%I64d|%I64d|%d|%I64d|%I64d|%d|%d|", GetRecordType(),
                    m_creationTimeServer, m_creationTimeLocal, m_userId, m_cnr, m_wifiRx, m_wifiTx, m_cellRx, m_cellTx,
                    m_sessionType, m_totalConnectTime, m_apConnectTime, m_bandwidth, m_connectedDevices);
}

// --- event ---

CEventRecord::CEventRecord(eBehaviorRecordType type) : m_type(type) {
    m_creationTimeLocal = LocalNow();
    m_userId = static_cast<INT64>(CClientPrefs::GetInstance().GetUserID());
}

void CEventRecord::PersistEvent(IBinaryFile* file) const {
    Write<DWORD>(file, static_cast<DWORD>(m_type));
    PersistBase(file);
    Write<INT64>(file, m_version);
    Write<INT64>(file, m_duration);
}

bool CEventRecord::LoadEvent(IBinaryFile* file) {
    return LoadBase(file) && Read(file, m_version) && Read(file, m_duration);
}

bool CEventRecord::PersistRecord(IBinaryFile* file) const {
    if (!file) return false;
    PersistEvent(file);
    return true;
}

bool CEventRecord::LoadRecord(IBinaryFile* file) {
    if (!file) return false;
    CEventRecord r(*this);
    if (!r.LoadEvent(file)) return false;
    *this = r;
    return true;
}

bool CEventRecord::SerializeRecord(IClientBehaviorMessage* message) const {
    if (!message) return false;
    return message->AddEventInfo(m_type, m_userId, m_creationTimeServer, m_creationTimeLocal, m_duration, m_version);
}

void CEventRecord::Dump() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_EVENT,
                    "%d|%I64d|%I64d|%I64d|%I64d|%I64d|", m_type, m_creationTimeServer, m_creationTimeLocal, m_userId,
                    m_duration, m_version);
}

// --- provider ---

CProviderRecord::CProviderRecord(eBehaviorRecordType type) : CEventRecord(type) {}

CProviderRecord::CProviderRecord(eBehaviorRecordType type, INT64 cnr, const CZuvoString& ssid, unsigned errorCode)
    : CEventRecord(type), m_cnr(cnr), m_ssid(ssid), m_errorCode(errorCode) {}

bool CProviderRecord::PersistRecord(IBinaryFile* file) const {
    if (!file) return false;
    PersistEvent(file);
    Write<INT64>(file, m_cnr);
    CPersistData::WriteString(file, m_ssid);
    Write<DWORD>(file, m_errorCode);
    return true;
}

bool CProviderRecord::LoadRecord(IBinaryFile* file) {
    if (!file) return false;
    CProviderRecord r(*this);
    // A name longer than what the file still holds reads nothing and leaves
    // the file at its end, so the error code that follows is missing.
    if (!r.LoadEvent(file) || !Read(file, r.m_cnr)) return false;
    CPersistData::ReadString(file, r.m_ssid);
    if (!Read(file, r.m_errorCode)) return false;
    *this = r;
    return true;
}

bool CProviderRecord::SerializeRecord(IClientBehaviorMessage* message) const {
    if (!message) return false;
    return message->AddEventInfo(m_type, m_userId, m_creationTimeServer, m_creationTimeLocal, m_duration, m_version,
                                 m_cnr, m_ssid, m_errorCode);
}

void CProviderRecord::Dump() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_PROVIDER,
                    "%d|%I64d|%I64d|%I64d|%I64d|%I64d|%I64d|%S|%d|", m_type, m_creationTimeServer, m_creationTimeLocal,
                    m_userId, m_duration, m_version, m_cnr, m_ssid.c_str(), static_cast<int>(m_errorCode));
}
