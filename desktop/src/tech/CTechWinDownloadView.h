// The technician window's download page: the last 20 download lines of the
// engine and of the desktop program.
#pragma once

#include "tech/CTechLinePage.h"

class CDownloadReport;

class CTechWinDownloadView : public CTechLinePage {
public:
    CTechWinDownloadView();
    ~CTechWinDownloadView() override;

    void AddDownloadLine(const CDownloadReport* report);
};
