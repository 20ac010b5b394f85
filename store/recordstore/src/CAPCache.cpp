#include "CAPCache.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CClassFactory.h"
#include "CLogger.h"
#include "IBinaryFile.h"
#include "ILock.h"
#include "NFileOpers.h"
#include "TraceIds.h"

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_AP_CACHE;
constexpr unsigned MSG_LOAD_REJECTED = 1;
constexpr unsigned MSG_ITEM_LOADED = 2;
constexpr unsigned MSG_ITEM_STORED = 3;
constexpr unsigned MSG_SAVED = 4;
constexpr unsigned MSG_SAVE_FAILED = 5;
constexpr unsigned MSG_LOADED = 6;

// Why a file was rejected, in its trace record.
enum ERejectReason : int {
    REJECT_OPEN = 1,
    REJECT_HEADER = 2,
    REJECT_SIZE = 3,
    REJECT_SHORT_READ = 4,
    REJECT_NO_MEMORY = 5,
};

constexpr DWORD ITEM_BYTES = sizeof(CAPCacheItem);
constexpr DWORD MAX_ITEM_BYTES = CAPCache::sm_MaxCacheSize * ITEM_BYTES;

class CLockHold {
public:
    explicit CLockHold(ILock* lock) : m_lock(lock) {
        if (m_lock) m_lock->Lock();
    }
    ~CLockHold() {
        if (m_lock) m_lock->Unlock();
    }
    CLockHold(const CLockHold&) = delete;
    CLockHold& operator=(const CLockHold&) = delete;

private:
    ILock* m_lock;
};

DWORD ReadWord(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

void AppendWord(std::string& out, DWORD value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void TraceRejected(int reason, DWORD size) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_LOAD_REJECTED, "%d|%u|",
                        reason, size);
}

void TraceItem(unsigned messageId, const CAPCacheItem& item) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_TRACE, messageId, "%S|%d|%d|%d|%d|%d|%d|%d|",
                        item.GetMacAddr().ToString().c_str(), item.GetCaptiveType(), item.GetAccessbility(),
                        item.GetCategory(), item.GetLoginType(), item.GetPayType(), item.GetEncType(),
                        item.GetIsFromServer() ? 1 : 0);
}
}  // namespace

bool CAPCacheItem::ValidateCacheItem() const {
    // Pay type 2 (unknown) is the value of every record the server has not
    // classified; the cache keeps such items (portals and open networks
    // learnt by the engine itself), so it is valid here.
    return m_category <= 29 && m_loginType <= 3 && m_payType <= 2 && m_encType <= 4 && m_captiveType <= 3;
}

bool CAPCacheItem::operator==(const CAPCacheItem& other) const {
    return std::memcmp(this, &other, sizeof *this) == 0;
}

CAPCache::CAPCache()
    : m_path(NFileOpers::GetFullPath(AP_CACHE_FILE_NAME)),
      m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CAPCache::~CAPCache() {
    Clear();
    delete m_lock;
}

void CAPCache::Clear() {
    CLockHold hold(m_lock);
    m_items.clear();
}

bool CAPCache::Load() {
    Clear();
    m_headerBytesRead = 0;
    std::unique_ptr<IBinaryFile> file(static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file) return false;
    if (!file->Create(m_path.c_str(), EAccessRead, EOpenExisting, false)) {
        TraceRejected(REJECT_OPEN, 0);
        return false;
    }
    // The size is checked before anything is allocated or read: a file is
    // the header and whole items, at most sm_MaxCacheSize of them.
    DWORD size = file->GetSize();
    if (size < HEADER_BYTES) {
        TraceRejected(REJECT_HEADER, size);
        return false;
    }
    DWORD itemBytes = size - HEADER_BYTES;
    if (itemBytes % ITEM_BYTES != 0 || itemBytes > MAX_ITEM_BYTES) {
        TraceRejected(REJECT_SIZE, size);
        return false;
    }
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[size]);
    if (!data) {
        TraceRejected(REJECT_NO_MEMORY, size);
        return false;
    }
    DWORD got = 0;
    while (got < size) {
        DWORD n = file->Read(data.get() + got, size - got);
        if (n == 0) break;
        got += n;
    }
    file->Close();
    if (got != size) {
        TraceRejected(REJECT_SHORT_READ, got);
        return false;
    }
    if (!LoadHeader(data.get(), size)) {
        TraceRejected(REJECT_HEADER, size);
        return false;
    }
    return LoadAccessPoints(data.get() + HEADER_BYTES, itemBytes);
}

bool CAPCache::LoadHeader(const BYTE* data, DWORD size) {
    if (size < HEADER_BYTES) return false;
    DWORD start = ReadWord(data);
    m_headerBytesRead += 4;
    if (start != sm_header_start) return false;
    m_versionRead = ReadWord(data + 4);
    m_headerBytesRead += 4;
    if (m_versionRead != sm_version) return false;
    DWORD end = ReadWord(data + 8);
    m_headerBytesRead += 4;
    return end == sm_header_end;
}

bool CAPCache::LoadAccessPoints(const BYTE* data, DWORD size) {
    DWORD count = size / ITEM_BYTES;
    CLockHold hold(m_lock);
    for (DWORD i = 0; i < count; ++i) {
        CAPCacheItem item;
        std::memcpy(static_cast<void*>(&item), data + i * ITEM_BYTES, ITEM_BYTES);
        if (!item.ValidateCacheItem()) continue;
        // A later item of the same BSSID replaces an earlier one.
        m_items[item.GetMacAddr()] = item;
        TraceItem(MSG_ITEM_LOADED, item);
    }
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_LOADED, "%u|%u|", count,
                        static_cast<unsigned>(m_items.size()));
    return true;
}

void CAPCache::SaveHeader(std::string& out) const {
    AppendWord(out, sm_header_start);
    AppendWord(out, sm_version);
    AppendWord(out, sm_header_end);
}

void CAPCache::SaveAccessPoints(std::string& out) {
    CLockHold hold(m_lock);
    size_t count = std::min<size_t>(m_items.size(), sm_MaxCacheSize);
    out.reserve(HEADER_BYTES + count * ITEM_BYTES);
    // Map order is ascending BSSID, so the limit drops the highest ones.
    for (auto it = m_items.begin(); count > 0; ++it, --count)
        out.append(reinterpret_cast<const char*>(&it->second), ITEM_BYTES);
}

bool CAPCache::Save() {
    // The whole content is built first, so a failure leaves the old file.
    std::string bytes;
    try {
        SaveHeader(bytes);
        SaveAccessPoints(bytes);
    } catch (const std::bad_alloc&) {
        CLogger::GetInstance().LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_ERROR, MSG_SAVE_FAILED,
                                        "%d|", REJECT_NO_MEMORY);
        return false;
    }
    std::unique_ptr<IBinaryFile> file(static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    // A file created anew is written to a temporary file and renamed over
    // the old one when it is closed.
    if (!file || !file->Create(m_path.c_str(), EAccessWrite, EOpenCreate, false)) {
        CLogger::GetInstance().LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_ERROR, MSG_SAVE_FAILED,
                                        "%d|", REJECT_OPEN);
        return false;
    }
    file->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    file->FlushToDisk();
    file->Close();
    CLogger::GetInstance().LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_SAVED, "%u|",
                                    static_cast<unsigned>((bytes.size() - HEADER_BYTES) / ITEM_BYTES));
    return true;
}

void CAPCache::StoreAP(CAPCacheItem& item, const bool& fromServer) {
    CLockHold hold(m_lock);
    bool flag = fromServer;
    if (!flag) {
        auto found = m_items.find(item.GetMacAddr());
        if (found != m_items.end()) flag = found->second.GetIsFromServer();
    }
    item.SetIsFromServer(flag);
    m_items[item.GetMacAddr()] = item;
    TraceItem(MSG_ITEM_STORED, item);
}

void CAPCache::DeleteAP(const CMacAddr& bssid) {
    CLockHold hold(m_lock);
    m_items.erase(bssid);
}

bool CAPCache::GetAP(const CMacAddr& bssid, CAPCacheItem& out) {
    CLockHold hold(m_lock);
    auto found = m_items.find(bssid);
    if (found == m_items.end()) return false;
    out = found->second;
    return true;
}

unsigned CAPCache::GetNumOfAps() const {
    CLockHold hold(m_lock);
    return static_cast<unsigned>(m_items.size());
}
