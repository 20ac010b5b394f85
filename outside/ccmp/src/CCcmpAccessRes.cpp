#include "CCcmpAccessRes.h"

#include <iterator>

#include "CcmpFormat.h"

namespace {
constexpr CCcmpSrvRes::SElementRule RULES[] = {
    {NCcmp::IE_SERVER_ADDRESS, NCcmp::IPV4_SIZE, NCcmp::IPV4_SIZE, true},
};
}

CCcmpAccessRes::CCcmpAccessRes() = default;
CCcmpAccessRes::~CCcmpAccessRes() = default;

bool CCcmpAccessRes::CheckIELength(uint16_t id, uint16_t length) const {
    return CheckRule(RULES, std::size(RULES), id, length);
}

bool CCcmpAccessRes::VerifyData() { return VerifyRules(RULES, std::size(RULES)); }

CIPAddr CCcmpAccessRes::GetIPAddr() const { return ReadIPv4(NCcmp::IE_SERVER_ADDRESS); }
