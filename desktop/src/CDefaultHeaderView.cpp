#include "CDefaultHeaderView.h"

#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {
// The header's text: bold, a little smaller than the views' texts.
constexpr int kDefaultHeaderTextHeight = 14;
}  // namespace

CDefaultHeaderView::CDefaultHeaderView() : CBaseForm(IDD_588, 0, 0xFFFFFF) {
    // The header keeps its height when the main window grows: the page
    // buttons and the views below it take the growth.
    m_bFollowHeight = false;
}

CDefaultHeaderView::~CDefaultHeaderView() = default;

void CDefaultHeaderView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (first) SetupControls();
}

void CDefaultHeaderView::SetupControls() {
    SubClass(m_Text, IDC_1448);
    SubClass(m_Picture, IDC_1449);
    CTextProps props = NTextProps::BoldStaticProps;
    props.m_FontHeight = kDefaultHeaderTextHeight;
    m_Text.SetProps(props);
    if (m_Text.m_hWnd) DontMove(m_Text);
    if (m_Picture.m_hWnd) DontMove(m_Picture);
    m_Picture.SetBitmap(IDB_168, true, true);
}
