// The neutral header the main window shows above its pages while nobody is
// logged in: a line of text and the header's mark picture.
#pragma once

#include "CBaseForm.h"
#include "CODStatic.h"

class CDefaultHeaderView : public CBaseForm {
public:
    CDefaultHeaderView();
    ~CDefaultHeaderView() override;

    void OnDraw(CDC* dc) override;

protected:
    // The controls made from the template's, once, at the first paint.
    void SetupControls();

    CODStatic m_Text;
    CODStatic m_Picture;
};
