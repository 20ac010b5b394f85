#include "CRegCheckBox.h"

#include <vector>

#include "CProperty.h"
#include "NRegEntries.h"
#include "platform/Registry.h"

namespace {

// Whether the value exists as a number under an open key: a value of another
// type counts as missing.
bool ReadNumber(HKEY key, const WCHAR* name, DWORD& value) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return false;
    value = data;
    return true;
}

}  // namespace

CRegCheckBox::CRegCheckBox(const WCHAR* valueName, const WCHAR* path, bool inverted)
    : m_ValueName(valueName ? valueName : u""), m_Inverted(inverted) {
    SetRegPath(path);
}

CRegCheckBox::~CRegCheckBox() = default;

void CRegCheckBox::SetRegPath(const WCHAR* path) {
    m_Path = (path && *path) ? path : NRegEntries::PropUserId().c_str();
}

bool CRegCheckBox::Show(DWORD value) {
    const bool checked = m_Inverted ? value != 1 : value == 1;
    if (m_hWnd) Check(checked);
    else m_Checked = checked ? 1 : 0;
    return IsChecked();
}

bool CRegCheckBox::Load() {
    const CProperty property(m_ValueName.GetString(), m_Path.GetString());
    return Show(static_cast<DWORD>(property));
}

bool CRegCheckBox::Load(DWORD def) {
    Load({this}, def);
    return IsChecked();
}

void CRegCheckBox::Load(std::initializer_list<CRegCheckBox*> boxes, DWORD def) {
    std::vector<std::pair<CRegCheckBox*, DWORD>> each;
    each.reserve(boxes.size());
    for (CRegCheckBox* box : boxes) each.emplace_back(box, def);
    LoadEach(each.data(), each.size());
}

void CRegCheckBox::Load(std::initializer_list<std::pair<CRegCheckBox*, DWORD>> boxes) {
    LoadEach(boxes.begin(), boxes.size());
}

void CRegCheckBox::LoadEach(const std::pair<CRegCheckBox*, DWORD>* boxes, size_t count) {
    // A page's boxes share the user's key: it is opened once for all of them
    // rather than once per box.
    const std::u16string userKey = NRegEntries::PropUserId();
    HKEY key = nullptr;
    for (size_t i = 0; i < count; ++i) {
        CRegCheckBox* box = boxes[i].first;
        const DWORD def = boxes[i].second;
        // Opened again after a default was written while it was missing: the
        // write has made it.
        if (!key && RegOpenKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            key = nullptr;
        DWORD value = 0;
        if (!key || !ReadNumber(key, box->m_ValueName.GetString(), value)) {
            // Written only while missing or of another type.
            const CProperty defaulted(box->m_ValueName.GetString(), def, false, userKey.c_str());
            value = def;
        }
        box->Show(value);
    }
    if (key) RegCloseKey(key);
}

bool CRegCheckBox::Save() {
    const bool value = m_Inverted ? !IsChecked() : IsChecked();
    CProperty(m_ValueName.GetString(), m_Path.GetString()).Set(value ? 1u : 0u);
    return value;
}

void CRegCheckBox::Save(bool value) { CProperty(m_ValueName.GetString(), m_Path.GetString()).Set(value ? 1u : 0u); }
