// The technician window's web-request page: the engine's last 20 requests.
#pragma once

#include "tech/CTechLinePage.h"

class CHTTPReport;

class CTechHTTPView : public CTechLinePage {
public:
    CTechHTTPView();
    ~CTechHTTPView() override;

    void AddHttpLine(const CHTTPReport* report);
};
