#include "CCapServerRes.h"

#include "CLogger.h"
#include "CapFormat.h"

namespace {
constexpr unsigned FILE_ID = 523;
// No reply knows more elements than this.
constexpr unsigned MAX_RULES = 16;
}  // namespace

CCapServerRes::CCapServerRes(const SElementRule* rules, unsigned ruleCount, unsigned countSize)
    : m_rules(rules), m_ruleCount(ruleCount < MAX_RULES ? ruleCount : MAX_RULES), m_countSize(countSize) {}

CCapServerRes::~CCapServerRes() = default;

void CCapServerRes::TraceRefused(unsigned reason, uint16_t id) const {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_ERROR, 7411, "%u|%u|%u|", GetMsgType(), reason,
                        static_cast<unsigned>(id));
}

bool CCapServerRes::CheckIELength(uint16_t id, uint16_t length) const {
    // A new decoding is under way: the index belongs to the old one.
    m_verified = false;
    for (unsigned i = 0; i < m_ruleCount; ++i) {
        const SElementRule& rule = m_rules[i];
        if (rule.id != id) continue;
        if (length < NCap::IE_HEADER_SIZE) return false;
        const unsigned payload = length - NCap::IE_HEADER_SIZE;
        if (payload < rule.minPayload || payload > rule.maxPayload) return false;
        return rule.step <= 1 || payload % rule.step == 0;
    }
    // An element this reply does not know is skipped; DeSerialize has
    // already made sure that it fits.
    return true;
}

const unsigned char* CCapServerRes::ElementAt(unsigned i, uint16_t* id, unsigned* payloadLength) const {
    if (i >= IECount() || !m_base) return nullptr;
    const CIEList& entry = IEList()[i];
    if (id) *id = entry.m_id;
    if (payloadLength) *payloadLength = entry.m_length - NCap::IE_HEADER_SIZE;
    return m_base + entry.m_offset;
}

const unsigned char* CCapServerRes::Payload(uint16_t id, unsigned* length) const {
    const auto* ie = static_cast<const unsigned char*>(GetIEPointer(id));
    if (length) *length = ie ? (ie[2] | ie[3] << 8) - NCap::IE_HEADER_SIZE : 0;
    return ie ? ie + NCap::IE_HEADER_SIZE : nullptr;
}

bool CCapServerRes::CheckFraming() const {
    const unsigned length = ResponseLength();
    if (length == 0) {
        TraceRefused(VERIFY_NOT_DECODED, 0);
        return false;
    }
    unsigned end = m_countSize;
    const CIEList* list = IEList();
    if (IECount()) end = list[IECount() - 1].m_offset + list[IECount() - 1].m_length;
    if (end != length) {
        TraceRefused(VERIFY_BYTES_LEFT, 0);
        return false;
    }
    return true;
}

bool CCapServerRes::CheckRules() const {
    unsigned seen[MAX_RULES] = {};
    const CIEList* list = IEList();
    for (unsigned i = 0; i < IECount(); ++i) {
        for (unsigned r = 0; r < m_ruleCount; ++r) {
            if (m_rules[r].id != list[i].m_id) continue;
            if (++seen[r] > 1 && !(m_rules[r].flags & RULE_REPEATED)) {
                TraceRefused(VERIFY_TWICE, m_rules[r].id);
                return false;
            }
            break;
        }
    }
    for (unsigned r = 0; r < m_ruleCount; ++r) {
        if (seen[r] == 0 && (m_rules[r].flags & RULE_REQUIRED)) {
            TraceRefused(VERIFY_MISSING, m_rules[r].id);
            return false;
        }
    }
    return true;
}

bool CCapServerRes::VerifyData() {
    m_verified = false;
    ClearIndex();
    // The copy's start, from the first element, which the container finds
    // by its id first.
    const CIEList* list = IEList();
    m_base = IECount() ? static_cast<const unsigned char*>(GetIEPointer(list[0].m_id)) - list[0].m_offset : nullptr;
    const bool ok = CheckFraming() && CheckRules() && Index();
    m_base = nullptr;
    if (!ok) {
        ClearIndex();
        return false;
    }
    m_verified = true;
    m_verifiedLength = ResponseLength();
    m_verifiedCount = IECount();
    return true;
}

bool CCapServerRes::IsVerified() const {
    return m_verified && ResponseLength() == m_verifiedLength && IECount() == m_verifiedCount;
}
