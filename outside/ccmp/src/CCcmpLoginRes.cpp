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
constexpr CCcmpSrvRes::SElementRule KNOWN_USER_RULES[] = {
    {NCcmp::IE_SESSION_ID, 4, 4, true},
    {NCcmp::IE_USER_NUMBER, 4, 4, true},
    {NCcmp::IE_COMM_SERVER, NCcmp::IPV4_SIZE, NCcmp::IPV4_SIZE, true},
    {NCcmp::IE_APP_SERVER, NCcmp::IPV4_SIZE, NCcmp::IPV4_SIZE, true},
    {NCcmp::IE_SYSLOG_SERVER, NCcmp::IPV4_SIZE, NCcmp::IPV4_SIZE, true},
};
}  // namespace

CCcmpLoginRes::CCcmpLoginRes() = default;
CCcmpLoginRes::~CCcmpLoginRes() = default;

bool CCcmpLoginRes::CheckIELength(uint16_t id, uint16_t length) const {
    return CheckRule(RULES, std::size(RULES), id, length);
}

bool CCcmpLoginRes::VerifyData() {
    if (!VerifyRules(RULES, std::size(RULES))) return false;
    const uint8_t status = ReadU8(NCcmp::IE_USER_STATUS);
    if (status != NCcmp::USER_KNOWN && status != NCcmp::USER_UNKNOWN) {
        TraceValueRefused(NCcmp::IE_USER_STATUS);
        return false;
    }
    return status == NCcmp::USER_UNKNOWN || VerifyRules(KNOWN_USER_RULES, std::size(KNOWN_USER_RULES));
}

bool CCcmpLoginRes::IsValidUser() const { return ReadU8(NCcmp::IE_USER_STATUS) == NCcmp::USER_KNOWN; }
CIPAddr CCcmpLoginRes::GetCommSrvIPAddr() const { return ReadIPv4(NCcmp::IE_COMM_SERVER); }
CIPAddr CCcmpLoginRes::GetAppSrvIPAddr() const { return ReadIPv4(NCcmp::IE_APP_SERVER); }
CIPAddr CCcmpLoginRes::GetSysLogSvrIPAddr() const { return ReadIPv4(NCcmp::IE_SYSLOG_SERVER); }
uint32_t CCcmpLoginRes::GetSessionID() const { return ReadU32(NCcmp::IE_SESSION_ID); }
uint32_t CCcmpLoginRes::GetCNUID() const { return ReadU32(NCcmp::IE_USER_NUMBER); }
