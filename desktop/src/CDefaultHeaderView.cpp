#include "CDefaultHeaderView.h"

#include "zuvo/resources/LangIds.h"

CDefaultHeaderView::CDefaultHeaderView() : CBaseForm(IDD_588, 0, 0xFFFFFF) {}

CDefaultHeaderView::~CDefaultHeaderView() = default;
