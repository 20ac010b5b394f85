// The neutral header the main window shows above its page while nobody is
// logged in and the header is expanded.
#pragma once

#include "CBaseForm.h"

class CDefaultHeaderView : public CBaseForm {
public:
    CDefaultHeaderView();
    ~CDefaultHeaderView() override;
};
