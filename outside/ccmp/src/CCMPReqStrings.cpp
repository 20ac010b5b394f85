#include "CCMPReqStrings.h"

namespace {
// By request type; types without a request of their own have none.
constexpr const WCHAR* NAMES[CCcmpReqStringTable::COUNT] = {
    nullptr,                // 0
    nullptr,                // 1
    nullptr,                // 2
    u"Log File Report",     // 3
    nullptr,                // 4
    nullptr,                // 5
    nullptr,                // 6
    nullptr,                // 7
    u"Access",              // 8
    u"Login",               // 9
    u"Password Retrieval",  // 10
    nullptr,                // 11
    nullptr,                // 12
    u"Connection Report",   // 13
    nullptr,                // 14
    nullptr,                // 15
    nullptr,                // 16
    nullptr,                // 17
    nullptr,                // 18
    u"Topology",            // 19
    nullptr,                // 20
    u"Connect",             // 21
    nullptr,                // 22
    u"Connect Report",      // 23
    u"Registration",        // 24
    u"Topology Report",     // 25
    u"Behaviour Report",    // 26
};
constexpr const WCHAR* UNKNOWN = u"Unknown";
}  // namespace

const CCcmpReqStringTable CCMPReqStrings;

const WCHAR* CCcmpReqStringTable::operator[](unsigned type) const {
    return type < COUNT && NAMES[type] ? NAMES[type] : UNKNOWN;
}
