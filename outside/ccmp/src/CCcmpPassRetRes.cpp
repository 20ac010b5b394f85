#include "CCcmpPassRetRes.h"

#include <iterator>

#include "CcmpFormat.h"

namespace {
constexpr CCcmpSrvRes::SElementRule RULES[] = {
    {NCcmp::IE_USER_STATUS, 1, 1, true},
};
}

CCcmpPassRetRes::CCcmpPassRetRes() = default;
CCcmpPassRetRes::~CCcmpPassRetRes() = default;

bool CCcmpPassRetRes::CheckIELength(uint16_t id, uint16_t length) const {
    return CheckRule(RULES, std::size(RULES), id, length);
}

bool CCcmpPassRetRes::VerifyData() {
    if (!VerifyRules(RULES, std::size(RULES))) return false;
    const uint8_t status = ReadU8(NCcmp::IE_USER_STATUS);
    if (status != NCcmp::USER_KNOWN && status != NCcmp::USER_UNKNOWN) {
        TraceValueRefused(NCcmp::IE_USER_STATUS);
        return false;
    }
    return true;
}

bool CCcmpPassRetRes::IsValidUser() const { return ReadU8(NCcmp::IE_USER_STATUS) == NCcmp::USER_KNOWN; }
