#include "CSrvRes.h"

#include <cstring>
#include <new>

#include "CLogger.h"

namespace {

constexpr unsigned FILE_ID = 284;
// Every IE starts with its id and its length, two bytes each.
constexpr unsigned IE_HEADER_SIZE = 4;

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

CIEList::CIEList() : m_id(0), m_length(0), m_offset(0) {}

CSrvRes::CSrvRes() = default;

CSrvRes::~CSrvRes() { Clear(); }

bool CSrvRes::VerifyData() { return true; }

void CSrvRes::Clear() {
    delete[] m_table;
    m_table = nullptr;
    delete[] m_data;
    m_data = nullptr;
    m_length = 0;
}

bool CSrvRes::DeSerialize(const unsigned char* data, unsigned length, int countWidth) {
    Clear();
    m_ieCount = 0;
    CLogger& logger = CLogger::GetInstance();
    const unsigned countSize = countWidth == 32 ? 4 : 1;

    // Nothing is read or allocated on the strength of a count or a length
    // before the bytes it describes are known to be there: the table gets
    // at most as many entries as the copy has room for IE headers, and the
    // IEs are walked over the copy, each entered as the walk proves it. A
    // count larger than the bytes can hold fails the walk at the first IE
    // that is not there (before the table's end), which the failure record
    // names.
    uint32_t failedIndex = 0;
    uint16_t failedId = 0;
    uint16_t failedLength = 0;
    bool ok = data && length >= countSize;
    if (ok) {
        m_data = new (std::nothrow) unsigned char[length];
        ok = m_data != nullptr;
    }
    if (ok) {
        std::memcpy(m_data, data, length);
        m_length = length;
        m_ieCount = countSize == 4 ? ReadU32(m_data) : m_data[0];
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 964, "%u|%u|", length, m_ieCount);
    }
    if (ok && m_ieCount) {
        const uint32_t room = (length - countSize) / IE_HEADER_SIZE;
        m_table = new (std::nothrow) CIEList[m_ieCount < room ? m_ieCount : (room ? room : 1)];
        ok = m_table != nullptr;
    }
    uint32_t offset = countSize;
    for (uint32_t i = 0; ok && i < m_ieCount; ++i) {
        failedIndex = i;
        failedId = 0;
        failedLength = 0;
        if (length - offset < IE_HEADER_SIZE) {
            ok = false;
            break;
        }
        uint16_t id = ReadU16(m_data + offset);
        uint16_t ieLength = ReadU16(m_data + offset + 2);
        failedId = id;
        failedLength = ieLength;
        // A length below the header's own size cannot describe an IE.
        if (ieLength < IE_HEADER_SIZE || !CheckIELength(id, ieLength) || ieLength > length - offset) {
            ok = false;
            break;
        }
        // i is below the table's size: the header just read lies in the copy.
        m_table[i].m_id = id;
        m_table[i].m_length = ieLength;
        m_table[i].m_offset = offset;
        offset += ieLength;
    }
    if (ok) return true;

    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_ERROR, 965, "%u|%u|%u|%u|", m_msgType,
                        failedIndex, static_cast<unsigned>(failedId), static_cast<unsigned>(failedLength));
    Clear();
    m_ieCount = 0;
    return false;
}

void* CSrvRes::GetIEPointer(uint16_t id) const {
    for (unsigned i = 0; i < IECount(); ++i)
        if (m_table[i].m_id == id) return m_data + m_table[i].m_offset;
    return nullptr;
}

unsigned CSrvRes::GetSameIENumber(uint16_t id) const {
    unsigned n = 0;
    for (unsigned i = 0; i < IECount(); ++i)
        if (m_table[i].m_id == id) ++n;
    return n;
}

void CSrvRes::GetSameIEData(void** out, uint16_t id) const {
    if (!out) return;
    for (unsigned i = 0; i < IECount(); ++i)
        if (m_table[i].m_id == id) *out++ = m_data + m_table[i].m_offset;
}

void CSrvRes::Trace(const char* text) const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    if (text && *text) logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 0, "%s|", text);
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 963, "");
}
