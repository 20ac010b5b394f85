#include "CCcmpLogFileReportRes.h"

#include <iterator>

#include "CcmpFormat.h"

namespace {
constexpr CCcmpSrvRes::SElementRule RULES[] = {
    {NCcmp::IE_RESULT, 1, 1, true},
};
// The server took the report.
constexpr uint8_t RESULT_ACCEPTED = 0;
}  // namespace

CCcmpLogFileReportRes::CCcmpLogFileReportRes() = default;
CCcmpLogFileReportRes::~CCcmpLogFileReportRes() = default;

bool CCcmpLogFileReportRes::CheckIELength(uint16_t id, uint16_t length) const {
    return CheckRule(RULES, std::size(RULES), id, length);
}

bool CCcmpLogFileReportRes::VerifyData() {
    if (!VerifyRules(RULES, std::size(RULES))) return false;
    if (ReadU8(NCcmp::IE_RESULT) != RESULT_ACCEPTED) {
        TraceValueRefused(NCcmp::IE_RESULT);
        return false;
    }
    return true;
}
