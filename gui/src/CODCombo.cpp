#include "CODCombo.h"

BEGIN_MESSAGE_MAP(CODCombo, CODEdit)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CODCombo::CODCombo() : CODEdit(u"", u"") {}

CODCombo::~CODCombo() = default;

void CODCombo::OnPaint() { CODEdit::OnPaint(); }
