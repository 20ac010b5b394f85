#include "CAPCache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CFileReplacement.h"
#include "CLogger.h"
#include "IBinaryFile.h"
#include "ILock.h"
#include "NFileOpers.h"
#include "TraceIds.h"
#include "platform/FileApi.h"

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_AP_CACHE;
constexpr unsigned MSG_LOAD_REJECTED = 4181;
constexpr unsigned MSG_ITEM_LOADED = 4182;
constexpr unsigned MSG_ITEM_STORED = 4183;
constexpr unsigned MSG_SAVED = 4184;
constexpr unsigned MSG_SAVE_FAILED = 4185;
constexpr unsigned MSG_LOADED = 4186;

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
        logger.LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_TRACE, messageId,
                        "%S|%d|%d|%d|%d|%d|%d|%d|", item.GetMacAddr().ToString().c_str(), item.GetCaptiveType(),
                        item.GetAccessbility(), item.GetCategory(), item.GetLoginType(), item.GetPayType(),
                        item.GetEncType(), item.GetIsFromServer() ? 1 : 0);
}
}  // namespace

namespace {
// Offsets of the item format.
constexpr int OFFSET_CAPTIVE = 6, OFFSET_CATEGORY = 8, OFFSET_LOGIN = 9, OFFSET_PAY = 10, OFFSET_ENC = 11;

// The BSSID as a number whose order is the unsigned byte order of the
// address: its first 8 bytes read big-endian, less the two that follow it.
template <class T>
inline __attribute__((always_inline)) UINT64 MacKey(const T& item) {
    static_assert(sizeof(T) >= 8);
    UINT64 word;
    std::memcpy(&word, &item, 8);
    return __builtin_bswap64(word) >> 16;
}

// The classification bytes 6-11 in one little-endian word read from byte 5
// (byte 5, the BSSID's last, lowest), each checked against its most with
// one addition: for a byte x and a most m, ((x & 0x7F) + (0x7F - m)) | x has
// its top bit set exactly when x > m, and no byte carries into the next.
// Pay type 2 (unknown) is the value of every record the server has not
// classified; the cache keeps such items (portals and open networks the
// engine learnt by itself), so it is valid here.
constexpr UINT64 ByteAt(int offset, UINT64 value) { return value << (8 * (offset - 5)); }
constexpr UINT64 ByteMost(int offset, unsigned most) { return ByteAt(offset, 0x7F - most); }
constexpr UINT64 VALID_BIAS = ByteMost(OFFSET_CATEGORY, 29) | ByteMost(OFFSET_LOGIN, 3) | ByteMost(OFFSET_PAY, 2) |
                              ByteMost(OFFSET_ENC, 4) | ByteMost(OFFSET_CAPTIVE, 3);
constexpr UINT64 VALID_TOPS = ByteAt(OFFSET_CATEGORY, 0x80) | ByteAt(OFFSET_LOGIN, 0x80) | ByteAt(OFFSET_PAY, 0x80) |
                              ByteAt(OFFSET_ENC, 0x80) | ByteAt(OFFSET_CAPTIVE, 0x80);

// Not zero when a byte is out of its range.
inline __attribute__((always_inline)) UINT64 InvalidBits(const BYTE* b) {
    UINT64 word;
    std::memcpy(&word, b + 5, 8);
    return (((word & 0x7F7F7F7F7F7F7F7Full) + VALID_BIAS) | word) & VALID_TOPS;
}

inline __attribute__((always_inline)) bool ValidBytes(const BYTE* b) { return InvalidBits(b) == 0; }
}  // namespace

bool CAPCacheItem::ValidateCacheItem() const { return ValidBytes(reinterpret_cast<const BYTE*>(this)); }

bool CAPCacheItem::operator==(const CAPCacheItem& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }

CAPCache::CAPCache()
    : m_path(NFileOpers::GetFullPath(AP_CACHE_FILE_NAME)),
      m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CAPCache::~CAPCache() {
    Clear();
    delete m_lock;
}

void CAPCache::Clear() {
    CAutoLock hold(m_lock);
    m_items.clear();
}

bool CAPCache::Load() {
    {
        // Emptied, and the memory of the items just dropped (the most
        // recently used, likely still in the processor's cache) becomes the
        // read buffer.
        CAutoLock hold(m_lock);
        m_items.clear();
        m_items.swap(m_readBuffer);
        m_items.clear();
    }
    m_headerBytesRead = 0;
    std::unique_ptr<IBinaryFile> file(
        static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file) return false;
    if (!file->Create(m_path.c_str(), EAccessRead, EOpenExisting, false)) {
        TraceRejected(REJECT_OPEN, 0);
        return false;
    }
    // The size is checked before anything is allocated or read: a file is
    // the header and whole items, at most sm_MaxCacheSize of them.
    DWORD size = file->GetSize();
    BYTE header[HEADER_BYTES];
    if (size < HEADER_BYTES || file->Read(header, HEADER_BYTES) != HEADER_BYTES || !LoadHeader(header, size)) {
        TraceRejected(REJECT_HEADER, size);
        return false;
    }
    DWORD itemBytes = size - HEADER_BYTES;
    if (itemBytes % ITEM_BYTES != 0 || itemBytes > MAX_ITEM_BYTES) {
        TraceRejected(REJECT_SIZE, size);
        return false;
    }
    std::vector<SRawItem>& items = m_readBuffer;
    try {
        items.clear();
        items.resize(itemBytes / ITEM_BYTES);
    } catch (const std::bad_alloc&) {
        TraceRejected(REJECT_NO_MEMORY, size);
        return false;
    }
    // Whatever arrived is checked right away: the usual file (every item
    // valid, BSSIDs ascending) then needs no further pass.
    // Without a branch per item: the range bits of every item are gathered
    // in one word, and key - last - 1 has its top bit set (keys are 48 bits)
    // exactly when an item does not follow the one before in BSSID order.
    DWORD got = 0;
    size_t checked = 0;
    UINT64 invalid = 0, unordered = 0;
    UINT64 last = ~UINT64(0);  // before the first item: any key follows it
    BYTE* into = reinterpret_cast<BYTE*>(items.data());
    while (got < itemBytes) {
        DWORD n = file->Read(into + got, itemBytes - got);
        if (n == 0) break;
        got += n;
        for (size_t whole = got / ITEM_BYTES; checked < whole; ++checked) {
            const UINT64 key = MacKey(items[checked]);
            invalid |= InvalidBits(items[checked].bytes);
            unordered |= key - last - 1;
            last = key;
        }
    }
    const bool clean = invalid == 0 && (unordered >> 63) == 0;
    // One byte more than the size said also makes the file damaged.
    BYTE extra;
    if (got != itemBytes || file->Read(&extra, 1) != 0) {
        TraceRejected(REJECT_SHORT_READ, got);
        return false;
    }
    file->Close();
    CAutoLock hold(m_lock);
    m_items.swap(items);
    items.clear();
    LoadAccessPoints(clean);
    return true;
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

void CAPCache::LoadAccessPoints(bool clean) {
    // In place: invalid items are dropped, and a later item of a BSSID
    // replaces an earlier one. A file in BSSID order (as Save writes it)
    // needs one pass.
    size_t count = m_items.size(), kept = 0;
    if (clean) kept = count;
    bool ordered = true;
    UINT64 last = 0;
    for (size_t i = clean ? count : 0; i < count; ++i) {
        const SRawItem& item = m_items[i];
        if (!ValidBytes(item.bytes)) continue;
        UINT64 key = MacKey(item);
        if (kept > 0 && key == last) {
            m_items[kept - 1] = item;
            continue;
        }
        ordered = ordered && (kept == 0 || key > last);
        last = key;
        // Items already in place (the whole file, when all are valid) are not copied.
        if (kept != i) m_items[kept] = item;
        ++kept;
    }
    m_items.resize(kept);
    if (!ordered) {
        auto less = [](const SRawItem& a, const SRawItem& b) { return MacKey(a) < MacKey(b); };
        std::stable_sort(m_items.begin(), m_items.end(), less);
        size_t unique = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (i + 1 < m_items.size() && MacKey(m_items[i]) == MacKey(m_items[i + 1])) continue;
            m_items[unique++] = m_items[i];
        }
        m_items.resize(unique);
    }
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    for (const SRawItem& item : m_items) TraceItem(MSG_ITEM_LOADED, reinterpret_cast<const CAPCacheItem&>(item));
    logger.LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_LOADED, "%u|%u|",
                    static_cast<unsigned>(count), static_cast<unsigned>(m_items.size()));
}

void CAPCache::SaveHeader(std::string& out) const {
    AppendWord(out, sm_header_start);
    AppendWord(out, sm_version);
    AppendWord(out, sm_header_end);
}

void CAPCache::SaveAccessPoints(std::string& out) {
    CAutoLock hold(m_lock);
    size_t count = std::min<size_t>(m_items.size(), sm_MaxCacheSize);
    out.reserve(HEADER_BYTES + count * ITEM_BYTES);
    // Items are in ascending BSSID order, so the limit drops the highest ones.
    out.append(reinterpret_cast<const char*>(m_items.data()), count * ITEM_BYTES);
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
    // Written to a temporary file that replaces the old one only when every
    // byte is on disk: a full disk reports the failure and keeps the old file.
    CFileReplacement file(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        CLogger::GetInstance().LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_ERROR, MSG_SAVE_FAILED,
                                        "%d|", REJECT_OPEN);
        return false;
    }
    CLogger::GetInstance().LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_SAVED, "%u|",
                                    static_cast<unsigned>((bytes.size() - HEADER_BYTES) / ITEM_BYTES));
    return true;
}

std::vector<CAPCache::SRawItem>::iterator CAPCache::Find(const CMacAddr& bssid, bool& found) {
    BYTE padded[8] = {};
    std::memcpy(padded, static_cast<const char*>(bssid), 6);
    UINT64 key = MacKey(padded);
    auto it = std::lower_bound(m_items.begin(), m_items.end(), key,
                               [](const SRawItem& item, UINT64 k) { return MacKey(item) < k; });
    found = it != m_items.end() && MacKey(*it) == key;
    return it;
}

void CAPCache::StoreAP(CAPCacheItem& item, const bool& fromServer) {
    CAutoLock hold(m_lock);
    bool found;
    auto it = Find(item.GetMacAddr(), found);
    // A from-server mark stays until the item is deleted.
    item.SetIsFromServer(fromServer || (found && reinterpret_cast<const CAPCacheItem&>(*it).GetIsFromServer()));
    SRawItem raw;
    std::memcpy(raw.bytes, &item, ITEM_BYTES);
    if (found) *it = raw;
    else m_items.insert(it, raw);
    TraceItem(MSG_ITEM_STORED, item);
}

void CAPCache::DeleteAP(const CMacAddr& bssid) {
    CAutoLock hold(m_lock);
    bool found;
    auto it = Find(bssid, found);
    if (found) m_items.erase(it);
}

bool CAPCache::GetAP(const CMacAddr& bssid, CAPCacheItem& out) {
    CAutoLock hold(m_lock);
    bool found;
    auto it = Find(bssid, found);
    if (!found) return false;
    std::memcpy(static_cast<void*>(&out), it->bytes, ITEM_BYTES);
    return true;
}

unsigned CAPCache::GetNumOfAps() const {
    CAutoLock hold(m_lock);
    return static_cast<unsigned>(m_items.size());
}
