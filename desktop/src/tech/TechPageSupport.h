// What the technician window's pages share: their list views made from the
// template's control with left-aligned columns and full-row selection, the
// way a shown text is made from a report's text (bounded, control
// characters as blanks), the look-up of a name in a table that shows a
// value outside it as its number, and the rows that follow the end.
#pragma once

#include <cstddef>
#include <string>

#include "platform/WinTypes.h"
#include "platform/ui/afx/CString.h"

class CBaseForm;
class CListCtrl;

namespace NTechPage {

struct SColumn {
    const WCHAR* title;
    int width;
};

// The longest text a page shows from a report, in characters: the
// descriptions' buffers hold 255 and a terminator.
constexpr size_t MAX_TEXT = 255;
// A network name is at most 32 bytes.
constexpr size_t MAX_SSID = 32;

// Joins the form's list-view control, has it follow the form's width and
// height, switches on full-row selection and inserts the columns, left-aligned.
void SetupList(CBaseForm& form, CListCtrl& list, UINT ctrlId, const SColumn* columns, int count);
// Each of the first `count` columns as wide as its widest cell or its header.
void AutoSize(CListCtrl& list, int count);

// A wide text as a cell shows it: at most `max` characters (up to its
// terminator), control characters (C0, DEL, C1) as blanks.
std::u16string Shown(const WCHAR* text, size_t max = MAX_TEXT);
std::u16string Shown(const std::u16string& text, size_t max = MAX_TEXT);
// An 8-bit text (each byte its own code unit) the same way, up to its
// first NUL.
std::u16string ShownBytes(const std::string& text, size_t max = MAX_TEXT);
// A network name's bytes as every other window shows them (UTF-8 when
// they are that), up to its first NUL and at most MAX_SSID bytes.
std::u16string ShownSsid(const std::string& bytes);

// The table's entry for `value`, or the value as a number ("%u") when it
// lies outside the table or the entry is null: nothing past a table is read.
CString NameOrNumber(const WCHAR* const* names, size_t count, unsigned value);
template <size_t N>
CString NameOrNumber(const WCHAR* const (&names)[N], unsigned value) {
    return NameOrNumber(names, N, value);
}

// A 32-bit sum that stays at 0xFFFFFFFF instead of wrapping.
DWORD SaturatingAdd(DWORD sum, DWORD add);

// Appending rows: whether the list shows its last row (or has none), so
// that a new row is scrolled into view only then and a user who scrolled
// up is left where he is.
class CFollowEnd {
public:
    explicit CFollowEnd(CListCtrl& list);
    // Row 0 is removed: a list scrolled away from the end keeps showing the
    // same rows.
    void DeleteFirstRow();
    // After the new last row is in: into view when the end was shown.
    void Done();

private:
    CListCtrl& m_List;
    bool m_bAtEnd;
};

}  // namespace NTechPage
