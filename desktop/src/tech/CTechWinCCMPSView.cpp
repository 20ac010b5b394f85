#include "tech/CTechWinCCMPSView.h"

#include "CCMPReqStrings.h"

CTechWinCCMPSView::CTechWinCCMPSView() = default;

CTechWinCCMPSView::~CTechWinCCMPSView() = default;

std::u16string CTechWinCCMPSView::GetRequestName(unsigned id) const {
    // The table answers "Unknown" for an id it has no name for.
    const WCHAR* name = CCMPReqStrings[id];
    return name ? name : u"Unknown";
}
