// The technician window's page of exchanges with the community servers,
// its requests named by the community message types.
#pragma once

#include "tech/CTechWinProtocolView.h"

class CTechWinCAPSView : public CTechWinProtocolView {
public:
    CTechWinCAPSView();
    ~CTechWinCAPSView() override;

    std::u16string GetRequestName(unsigned id) const override;
};
