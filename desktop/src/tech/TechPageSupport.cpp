#include "tech/TechPageSupport.h"

#include "CBaseForm.h"
#include "SpotDrawing.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CListCtrl.h"

namespace NTechPage {

namespace {

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

void SetupList(CBaseForm& form, CListCtrl& list, UINT ctrlId, const SColumn* columns, int count) {
    form.SubClass(list, ctrlId);
    if (!list.m_hWnd) return;
    form.SetAutoWidthHeight(list);
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    for (int i = 0; i < count; ++i) {
        list.InsertColumn(i, columns[i].title, LVCFMT_LEFT, columns[i].width);
        // A column starts at least as wide as its title, so a page that has
        // not yet auto-sized its columns (no exchange ended, no line yet)
        // shows every title whole.
        list.SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
        if (list.GetColumnWidth(i) < columns[i].width) list.SetColumnWidth(i, columns[i].width);
    }
}

void AutoSize(CListCtrl& list, int count) {
    if (!list.m_hWnd) return;
    for (int i = 0; i < count; ++i) list.SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
}

std::u16string Shown(const WCHAR* text, size_t max) {
    std::u16string out;
    if (!text) return out;
    for (size_t i = 0; i < max && text[i] != 0; ++i) out += IsControl(text[i]) ? u' ' : text[i];
    return out;
}

std::u16string Shown(const std::u16string& text, size_t max) { return Shown(text.c_str(), max); }

std::u16string ShownBytes(const std::string& text, size_t max) {
    std::u16string out;
    for (size_t i = 0; i < text.size() && i < max && text[i] != 0; ++i) {
        const char16_t c = static_cast<unsigned char>(text[i]);
        out += IsControl(c) ? u' ' : c;
    }
    return out;
}

std::u16string ShownSsid(const std::string& bytes) { return SsidText(bytes).Str(); }

CString NameOrNumber(const WCHAR* const* names, size_t count, unsigned value) {
    if (value < count && names[value]) return CString(names[value]);
    CString number;
    number.Format(u"%u", value);
    return number;
}

DWORD SaturatingAdd(DWORD sum, DWORD add) { return add > 0xFFFFFFFFu - sum ? 0xFFFFFFFFu : sum + add; }

CFollowEnd::CFollowEnd(CListCtrl& list) : m_List(list), m_bAtEnd(true) {
    const int count = list.GetItemCount();
    if (!list.m_hWnd || count == 0) return;
    RECT last{}, client{};
    list.SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last));
    list.GetClientRect(&client);
    m_bAtEnd = last.bottom <= client.bottom;
}

void CFollowEnd::DeleteFirstRow() {
    const int top = static_cast<int>(m_List.SendMessage(LVM_GETTOPINDEX));
    m_List.DeleteItem(0);
    // The rows below the deleted one moved up under a top that stayed.
    if (!m_bAtEnd && top > 0) m_List.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
}

void CFollowEnd::Done() {
    const int count = m_List.GetItemCount();
    if (m_bAtEnd && count > 0) m_List.EnsureVisible(count - 1, FALSE);
}

}  // namespace NTechPage
