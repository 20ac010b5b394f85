#include "CCcmpSrvRes.h"

#include "CLogger.h"
#include "CcmpFormat.h"

namespace {

constexpr unsigned FILE_ID = 507;

// Why a response failed its verification (the trace's second field).
enum EVerifyFailure : unsigned {
    VERIFY_NOT_DECODED = 1,  // DeSerialize failed or never ran
    VERIFY_BYTES_LEFT = 2,   // bytes after the counted elements
    VERIFY_MISSING = 3,      // a required element is absent
    VERIFY_TWICE = 4,        // an element appears more than once
    VERIFY_VALUE = 5,        // an element's value is not one the response allows
};

void TraceFailure(unsigned msgType, unsigned reason, unsigned id) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_ERROR, 7307, "%u|%u|%u|", msgType, reason, id);
}

}  // namespace

CCcmpSrvRes::CCcmpSrvRes() = default;

CCcmpSrvRes::~CCcmpSrvRes() = default;

bool CCcmpSrvRes::VerifyData() { return AllBytesCounted(); }

void CCcmpSrvRes::TraceValueRefused(uint16_t id) const { TraceFailure(GetMsgType(), VERIFY_VALUE, id); }

bool CCcmpSrvRes::AllBytesCounted() const {
    const unsigned length = ResponseLength();
    if (length == 0) {
        TraceFailure(GetMsgType(), VERIFY_NOT_DECODED, 0);
        return false;
    }
    unsigned end = 1;  // the one-byte count
    const CIEList* list = IEList();
    for (unsigned i = 0; i < IECount(); ++i) end = list[i].m_offset + list[i].m_length;
    if (end != length) {
        TraceFailure(GetMsgType(), VERIFY_BYTES_LEFT, length - end);
        return false;
    }
    return true;
}

bool CCcmpSrvRes::CheckRule(const SElementRule* rules, unsigned count, uint16_t id, uint16_t length) {
    for (unsigned i = 0; i < count; ++i) {
        if (rules[i].id != id) continue;
        if (length < NCcmp::IE_HEADER_SIZE) return false;
        const unsigned payload = length - NCcmp::IE_HEADER_SIZE;
        return payload >= rules[i].minPayload && payload <= rules[i].maxPayload;
    }
    // An element this response does not know is skipped; DeSerialize has
    // already made sure that it fits.
    return true;
}

bool CCcmpSrvRes::VerifyRules(const SElementRule* rules, unsigned count, unsigned* present) const {
    if (!AllBytesCounted()) return false;
    // One walk over the elements, counting each rule's; no response has
    // more than a handful of rules.
    constexpr unsigned MAX_RULES = 16;
    unsigned seen[MAX_RULES] = {};
    if (count > MAX_RULES) count = MAX_RULES;
    const CIEList* list = IEList();
    for (unsigned i = 0; i < IECount(); ++i) {
        for (unsigned r = 0; r < count; ++r) {
            if (rules[r].id != list[i].m_id) continue;
            if (++seen[r] > 1) {
                TraceFailure(GetMsgType(), VERIFY_TWICE, rules[r].id);
                return false;
            }
            break;
        }
    }
    unsigned mask = 0;
    for (unsigned r = 0; r < count; ++r) {
        if (seen[r] == 0 && rules[r].required) {
            TraceFailure(GetMsgType(), VERIFY_MISSING, rules[r].id);
            return false;
        }
        if (seen[r]) mask |= 1u << r;
    }
    if (present) *present = mask;
    return true;
}

const unsigned char* CCcmpSrvRes::Payload(uint16_t id, unsigned* length) const {
    const auto* ie = static_cast<const unsigned char*>(GetIEPointer(id));
    if (length) *length = ie ? (ie[2] | ie[3] << 8) - NCcmp::IE_HEADER_SIZE : 0;
    return ie ? ie + NCcmp::IE_HEADER_SIZE : nullptr;
}

uint8_t CCcmpSrvRes::ReadU8(uint16_t id) const {
    unsigned length = 0;
    const unsigned char* p = Payload(id, &length);
    return p && length >= 1 ? p[0] : 0;
}

uint32_t CCcmpSrvRes::ReadU32(uint16_t id) const {
    unsigned length = 0;
    const unsigned char* p = Payload(id, &length);
    if (!p || length < 4) return 0;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

CIPAddr CCcmpSrvRes::ReadIPv4(uint16_t id) const {
    unsigned length = 0;
    const unsigned char* p = Payload(id, &length);
    if (!p || length < NCcmp::IPV4_SIZE) return CIPAddr();
    unsigned char bytes[8] = {p[0], p[1], p[2], p[3]};
    return CIPAddr(bytes);
}
