#include "CCcmpLoginRes.h"

#include <iterator>

#include "CcmpFormat.h"

namespace {
// The status alone is required; a known user's reply carries the rest too.
constexpr CCcmpSrvRes::SElementRule RULES[] = {
    {NCcmp::IE_USER_STATUS, 1, 1, true},
    {NCcmp::IE_SESSION_ID, 4, 4, false},
    {NCcmp::IE_USER_NUMBER, 4, 4, false},
    {NCcmp::IE_COMM_SERVER, NCcmp::IPV4_SIZE, NCcmp::IPV4_SIZE, false},
    {NCcmp::IE_APP_SERVER, NCcmp::IPV4_SIZE, NCcmp::IPV4_SIZE, false},
    {NCcmp::IE_SYSLOG_SERVER, NCcmp::IPV4_SIZE, NCcmp::IPV4_SIZE, false},
};
// Rules 1 to 5: what a known user's reply must carry besides the status.
constexpr unsigned KNOWN_USER_ELEMENTS = 0x3E;
}  // namespace

CCcmpLoginRes::CCcmpLoginRes() = default;
CCcmpLoginRes::~CCcmpLoginRes() = default;

bool CCcmpLoginRes::CheckIELength(uint16_t id, uint16_t length) const {
    return CheckRule(RULES, std::size(RULES), id, length);
}

bool CCcmpLoginRes::VerifyData() {
    unsigned present = 0;
    if (!VerifyRules(RULES, std::size(RULES), &present)) return false;
    const uint8_t status = ReadU8(NCcmp::IE_USER_STATUS);
    if (status != NCcmp::USER_KNOWN && status != NCcmp::USER_UNKNOWN) {
        TraceValueRefused(NCcmp::IE_USER_STATUS);
        return false;
    }
    if (status == NCcmp::USER_KNOWN && (present & KNOWN_USER_ELEMENTS) != KNOWN_USER_ELEMENTS) {
        TraceValueRefused(NCcmp::IE_USER_STATUS);
        return false;
    }
    return true;
}

bool CCcmpLoginRes::IsValidUser() const { return ReadU8(NCcmp::IE_USER_STATUS) == NCcmp::USER_KNOWN; }
CIPAddr CCcmpLoginRes::GetCommSrvIPAddr() const { return ReadIPv4(NCcmp::IE_COMM_SERVER); }
CIPAddr CCcmpLoginRes::GetAppSrvIPAddr() const { return ReadIPv4(NCcmp::IE_APP_SERVER); }
CIPAddr CCcmpLoginRes::GetSysLogSvrIPAddr() const { return ReadIPv4(NCcmp::IE_SYSLOG_SERVER); }
uint32_t CCcmpLoginRes::GetSessionID() const { return ReadU32(NCcmp::IE_SESSION_ID); }
uint32_t CCcmpLoginRes::GetCNUID() const { return ReadU32(NCcmp::IE_USER_NUMBER); }
