#include "tech/CTechWinCAPSView.h"

#include <iterator>

namespace {

// The community message types from 8001 on.
constexpr unsigned kFirstType = 8001;
constexpr const WCHAR* kTypeNames[] = {
    u"Connection",
    u"Disconnection",
    u"Access",
    u"Register User",
    u"Update",
    u"User Data",
    u"AP Owner Data",
    u"User Data With Location",
    u"Notify spot",
    u"Request Access",
    u"Dummy2",
    u"Dummy3",
    u"Block User",
    u"Set user profile",
    u"Retrieve conf",
    u"Get AP data",
    u"User Message",
    u"Update Ver2",
    u"User Data With Location Ver2",
    u"Confirm Message Notifications",
    u"Register User Ver2",
    u"Connection Ver2",
    u"Set user profile Ver2",
    u"Not in use",
    u"User Data With Location Ver3",
};
static_assert(std::size(kTypeNames) == 25);

}  // namespace

CTechWinCAPSView::CTechWinCAPSView() = default;

CTechWinCAPSView::~CTechWinCAPSView() = default;

std::u16string CTechWinCAPSView::GetRequestName(unsigned id) const {
    if (id < kFirstType || id - kFirstType >= std::size(kTypeNames)) return u"Unknown";
    return kTypeNames[id - kFirstType];
}
