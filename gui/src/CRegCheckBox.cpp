#include "CRegCheckBox.h"

#include "CProperty.h"
#include "NRegEntries.h"
#include "platform/Registry.h"

namespace {

// Whether the value exists as a number: a value of another type counts as
// missing.
bool ReadNumber(const WCHAR* keyPath, const WCHAR* name, DWORD& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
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
    DWORD value = 0;
    const std::u16string userKey = NRegEntries::PropUserId();
    if (!ReadNumber(userKey.c_str(), m_ValueName.GetString(), value)) {
        // Written only while missing or of another type.
        const CProperty defaulted(m_ValueName.GetString(), def, false, userKey.c_str());
        value = def;
    }
    return Show(value);
}

bool CRegCheckBox::Save() {
    const bool value = m_Inverted ? !IsChecked() : IsChecked();
    CProperty(m_ValueName.GetString(), m_Path.GetString()).Set(value ? 1u : 0u);
    return value;
}

void CRegCheckBox::Save(bool value) { CProperty(m_ValueName.GetString(), m_Path.GetString()).Set(value ? 1u : 0u); }
