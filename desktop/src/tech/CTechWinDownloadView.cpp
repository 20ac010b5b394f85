#include "tech/CTechWinDownloadView.h"

#include "CDownloadReport.h"
#include "zuvo/resources/LangIds.h"

CTechWinDownloadView::CTechWinDownloadView() : CTechLinePage(IDD_696, 500) {}

CTechWinDownloadView::~CTechWinDownloadView() = default;

void CTechWinDownloadView::AddDownloadLine(const CDownloadReport* report) {
    if (report) AddLine(*report, report->GetDescription());
}
