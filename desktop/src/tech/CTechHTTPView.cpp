#include "tech/CTechHTTPView.h"

#include "CHTTPReport.h"
#include "zuvo/resources/LangIds.h"

CTechHTTPView::CTechHTTPView() : CTechLinePage(IDD_695, 400) {}

CTechHTTPView::~CTechHTTPView() = default;

void CTechHTTPView::AddHttpLine(const CHTTPReport* report) {
    if (report) AddLine(*report, report->GetDescription());
}
