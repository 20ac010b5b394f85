#include "CStatisticsDatabase.h"

#include <memory>
#include <new>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CClientPrefs.h"
#include "CEventRecord.h"
#include "CFileReplacement.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CMeasurementRecord.h"
#include "CMemoryFile.h"
#include "CProviderRecord.h"
#include "IBinaryFile.h"
#include "ILock.h"
#include "LittleEndian.h"
#include "NFileOpers.h"
#include "NGlobalUtils.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "UsageTraceIds.h"
#include "platform/FileApi.h"

const WCHAR* const pszStatisticsFileName = u"Statistics.inf";
const WCHAR* const CStatisticsDatabase::PROP_UPGRADE = u"ZuvoUpgrade";

namespace {
constexpr unsigned FILE_ID = NUsageTrace::FILE_STATISTICS;
constexpr unsigned MSG_LOAD_FAILED = 4221;
constexpr unsigned MSG_SAVE_FAILED = 4222;
constexpr unsigned MSG_LIMIT_REACHED = 4223;

// Limits below this are raised to it: a list must hold a few records
// besides its limit event.
constexpr DWORD MIN_LIMIT = 10;

void Trace(LogTraceDebugLevel level, unsigned message, DWORD value) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, level, message, "%u|", static_cast<unsigned>(value));
}

CMachineProperty AppValue(const WCHAR* name) { return CMachineProperty(name, NRegEntries::APP_PROP_PATH); }

std::unique_ptr<IBinaryFile> NewFile() {
    return std::unique_ptr<IBinaryFile>(
        static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
}

// Whether "DebugStatistics" is 1; read once per process.
bool DebugStatistics() {
    static const bool on = static_cast<DWORD>(AppValue(NRegEntries::PROP_DEBUG_STATISTICS)) == 1;
    return on;
}
}  // namespace

CStatisticsDatabase& CStatisticsDatabase::GetInstance() {
    static CStatisticsDatabase instance;
    return instance;
}

CStatisticsDatabase::CStatisticsDatabase()
    : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))), m_limit(ReadLimit()) {
    m_path = NFileOpers::GetFullPath(pszStatisticsFileName);
    Load();
    AddAnUpdateRecord();
    AddStartRecord();
}

CStatisticsDatabase::~CStatisticsDatabase() {
    Terminate();
    delete m_lock;
}

DWORD CStatisticsDatabase::ReadLimit() {
    DWORD value = AppValue(NRegEntries::PROP_MAX_RECORDS);
    if (value == 0 || value > max_records) return max_records;
    if (value < MIN_LIMIT) return MIN_LIMIT;
    return value;
}

void CStatisticsDatabase::ClearData() {
    CAutoLock hold(m_lock);
    for (IBehaviorRecord* record : m_records) delete record;
    m_records.clear();
}

bool CStatisticsDatabase::Load() {
    ClearData();
    std::unique_ptr<IBinaryFile> file = NewFile();
    if (!file || !file->Create(m_path.c_str(), EAccessRead, EOpenExisting, false)) return false;
    DWORD count = 0;
    bool whole = LoadHeader(file.get(), count) && LoadData(file.get(), count);
    file->Close();
    if (!whole) Trace(LOG_LEVEL_WARNING, MSG_LOAD_FAILED, GetSize());
    return whole;
}

bool CStatisticsDatabase::LoadHeader(IBinaryFile* file, DWORD& count) {
    DWORD start = 0, version = 0, end = 0;
    INT64 offset = 0;
    if (!NLittleEndian::Read(file, start) || start != sm_header_start) return false;
    if (!NLittleEndian::Read(file, version) || version != sm_version) return false;
    if (!NLittleEndian::Read(file, offset)) return false;
    {
        CAutoLock hold(m_lock);
        m_serverTimeOffset = offset;
    }
    if (!NLittleEndian::Read(file, count) || count > max_records) return false;
    return NLittleEndian::Read(file, end) && end == sm_header_end;
}

bool CStatisticsDatabase::LoadData(IBinaryFile* file, DWORD count) {
    DWORD n = count < m_limit ? count : m_limit;
    for (DWORD i = 0; i < n; ++i) {
        DWORD type = 0;
        if (!NLittleEndian::Read(file, type)) return false;
        std::unique_ptr<IBehaviorRecord> record;
        switch (type) {
        case eBehaviorMeasurement: record = std::make_unique<CMeasurementRecord>(); break;
        case eBehaviorStart:
        case eBehaviorExit:
        case eBehaviorFileLimitExceeded:
        case eBehaviorFileRecovered:
        case eBehaviorUpdate: record = std::make_unique<CEventRecord>(static_cast<eBehaviorRecordType>(type)); break;
        case eBehaviorProviderFailed:
        case eBehaviorProviderSucceeded:
            record = std::make_unique<CProviderRecord>(static_cast<eBehaviorRecordType>(type));
            break;
        default: return false;
        }
        // A record cut short by the end of the file is not kept.
        if (!record->LoadRecord(file)) return false;
        CAutoLock hold(m_lock);
        m_records.push_back(record.release());
    }
    return true;
}

void CStatisticsDatabase::SaveHeader(IBinaryFile* file) const {
    NLittleEndian::Write<DWORD>(file, sm_header_start);
    NLittleEndian::Write<DWORD>(file, sm_version);
    NLittleEndian::Write<INT64>(file, m_serverTimeOffset);
    NLittleEndian::Write<DWORD>(file, static_cast<DWORD>(m_records.size()));
    NLittleEndian::Write<DWORD>(file, sm_header_end);
}

void CStatisticsDatabase::SaveData(IBinaryFile* file) const {
    for (const IBehaviorRecord* record : m_records) record->PersistRecord(file);
}

bool CStatisticsDatabase::Save() {
    CAutoLock hold(m_lock);
    // The whole content is built first and then replaces the file in one
    // step: a crash, a full disk or any failed write leaves the previous
    // file whole, and the failure is reported.
    CMemoryFile content;
    try {
        SaveHeader(&content);
        SaveData(&content);
    } catch (const std::bad_alloc&) {
        Trace(LOG_LEVEL_ERROR, MSG_SAVE_FAILED, 0);
        return false;
    }
    CFileReplacement file(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!file.IsValid()) {
        Trace(LOG_LEVEL_ERROR, MSG_SAVE_FAILED, 0);
        return false;
    }
    if (!file.Write(content.Bytes().data(), content.Bytes().size()) || !file.Commit()) {
        Trace(LOG_LEVEL_ERROR, MSG_SAVE_FAILED, 1);
        return false;
    }
    return true;
}

bool CStatisticsDatabase::AddRecord(const IBehaviorRecord* record) {
    if (!record) return false;
    CAutoLock hold(m_lock);
    if (m_terminated) return false;
    DWORD n = static_cast<DWORD>(m_records.size());
    if (n + 1 < m_limit) {
        IBehaviorRecord* copy = record->Clone();
        if (!copy) return false;
        copy->SetServerTime(m_serverTimeOffset);
        m_records.push_back(copy);
        return true;
    }
    if (n + 1 == m_limit) {
        AddFileLimitExceededRecord();
        return true;
    }
    return false;
}

bool CStatisticsDatabase::AddProviderRecord(bool success, INT64 cnr, const CZuvoString& ssid, unsigned error) {
    CProviderRecord record(success ? eBehaviorProviderSucceeded : eBehaviorProviderFailed, cnr, ssid, error);
    AddRecord(&record);
    return true;
}

void CStatisticsDatabase::AddFileLimitExceededRecord() {
    CAutoLock hold(m_lock);
    if (m_records.size() + 1 != m_limit) return;
    auto* record = new CEventRecord(eBehaviorFileLimitExceeded);
    record->SetServerTime(m_serverTimeOffset);
    m_records.push_back(record);
    SetPropertyTime(NRegEntries::PROP_MAX_RECORDS_EXCEEDED_TIME);
    Trace(LOG_LEVEL_WARNING, MSG_LIMIT_REACHED, m_limit);
}

void CStatisticsDatabase::AddAnUpdateRecord() {
    CMachineProperty upgrade = AppValue(PROP_UPGRADE);
    if (static_cast<DWORD>(upgrade) != 1) return;
    upgrade.Set(static_cast<DWORD>(0));
    CEventRecord record(eBehaviorUpdate);
    record.SetVersion(NGlobalUtils::converVersionTo64bit(static_cast<int>(CClientPrefs::GetInstance().GetSWVer())));
    AddRecord(&record);
}

void CStatisticsDatabase::AddStartRecord() {
    CEventRecord record(eBehaviorStart);
    record.SetDuration(ComputeDuration(NRegEntries::PROP_TERMINATION_TIME));
    AddRecord(&record);
}

void CStatisticsDatabase::AddExitRecord() {
    SetPropertyTime(NRegEntries::PROP_TERMINATION_TIME);
    CEventRecord record(eBehaviorExit);
    AddRecord(&record);
}

void CStatisticsDatabase::AddFileRecoveredRecord() {
    CAutoLock hold(m_lock);
    CEventRecord record(eBehaviorFileRecovered);
    record.SetDuration(ComputeDuration(NRegEntries::PROP_MAX_RECORDS_EXCEEDED_TIME));
    AddRecord(&record);
}

INT64 CStatisticsDatabase::ComputeDuration(const WCHAR* valueName) {
    auto then = static_cast<INT64>(AppValue(valueName).Get64());
    if (then == 0) return 0;
    return CBehaviorRecord::WrappingDifference(static_cast<INT64>(NTimeMan::GetMilliSecSince1970()), then);
}

void CStatisticsDatabase::SetPropertyTime(const WCHAR* valueName) {
    AppValue(valueName).Set64(NTimeMan::GetMilliSecSince1970());
}

bool CStatisticsDatabase::Serialize(IClientBehaviorMessage* message) {
    if (!message) return false;
    CAutoLock hold(m_lock);
    if (m_records.empty()) return false;
    for (IBehaviorRecord* record : m_records) {
        record->SetServerTime(m_serverTimeOffset);
        if (!record->SerializeRecord(message)) return false;
    }
    m_sentCount = static_cast<DWORD>(m_records.size());
    Dump();
    return true;
}

void CStatisticsDatabase::Purge() {
    CAutoLock hold(m_lock);
    bool full = m_records.size() == m_limit;
    if (m_records.size() >= m_sentCount) {
        for (DWORD i = 0; i < m_sentCount; ++i) {
            delete m_records.front();
            m_records.pop_front();
        }
        m_sentCount = 0;
    }
    if (full) AddFileRecoveredRecord();
    Save();
}

void CStatisticsDatabase::SetServerTime(INT64 serverTime) {
    CAutoLock hold(m_lock);
    m_serverTimeOffset = CBehaviorRecord::WrappingDifference(CBehaviorRecord::LocalNow(), serverTime);
}

INT64 CStatisticsDatabase::GetServerTimeOffset() const {
    CAutoLock hold(m_lock);
    return m_serverTimeOffset;
}

DWORD CStatisticsDatabase::GetSize() const {
    CAutoLock hold(m_lock);
    return static_cast<DWORD>(m_records.size());
}

void CStatisticsDatabase::Terminate() {
    CAutoLock hold(m_lock);
    if (m_terminated) return;
    AddExitRecord();
    Save();
    ClearData();
    m_terminated = true;
}

void CStatisticsDatabase::Dump() const {
    if (!DebugStatistics()) return;
    CAutoLock hold(m_lock);
    for (const IBehaviorRecord* record : m_records) record->Dump();
}
