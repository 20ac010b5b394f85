// The technician window's page of exchanges with the service's servers,
// its requests named by the Ccmp library.
#pragma once

#include "tech/CTechWinProtocolView.h"

class CTechWinCCMPSView : public CTechWinProtocolView {
public:
    CTechWinCCMPSView();
    ~CTechWinCCMPSView() override;

    std::u16string GetRequestName(unsigned id) const override;
};
