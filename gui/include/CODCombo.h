// The combo's edit part: an edit without filter or default text, painted as
// the edit is.
#pragma once

#include "CODEdit.h"

// The combo's edit part: an edit without filter or default text.
class GUI_API CODCombo : public CODEdit {
public:
    CODCombo();
    ~CODCombo() override;

protected:
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};
