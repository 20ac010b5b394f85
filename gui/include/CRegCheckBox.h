// A check box bound to a DWORD value of the user's registry: checked when the
// value is 1 (inverted: when it is not 1), and saved as 1 or 0.
#pragma once

#include <initializer_list>
#include <utility>

#include "CCheckButton.h"
#include "platform/ui/afx/CString.h"

class GUI_API CRegCheckBox : public CCheckButton {
public:
    // An empty or null path means the current user's settings key.
    CRegCheckBox(const WCHAR* valueName, const WCHAR* path = nullptr, bool inverted = false);
    ~CRegCheckBox() override;

    void SetRegPath(const WCHAR* path);
    // The value under the stored path; the new check state.
    bool Load();
    // The value under the current user's settings key, first written with
    // `def` when it is missing or no number; the new check state.
    bool Load(DWORD def);
    // Each box as by `Load(def)`, in order, the user's key opened once.
    static void Load(std::initializer_list<CRegCheckBox*> boxes, DWORD def);
    // Each box as by `Load` with its own default, in order, the user's key opened once.
    static void Load(std::initializer_list<std::pair<CRegCheckBox*, DWORD>> boxes);
    // Writes the check state (its opposite when inverted); what was written.
    bool Save();
    // Writes `value` unchanged.
    void Save(bool value);

protected:
    bool Show(DWORD value);
    static void LoadEach(const std::pair<CRegCheckBox*, DWORD>* boxes, size_t count);

    CString m_ValueName;
    CString m_Path;
    bool m_Inverted = false;
};
