#include "SUtilityGui.h"

#include "zuvo/resources/SkinIds.h"

namespace {

// The file's picture, or the default one; true when the file gave it.
bool LoadOwnOrDefault(CBaseBitmap& bitmap, const CString& path, UINT defaultId) {
    bitmap.Release();
    if (!path.IsEmpty() && bitmap.SetBitmap(path.GetString()) && bitmap.IsValid()) return true;
    bitmap.Release();
    bitmap.LoadBitmapW(defaultId);
    return false;
}

}  // namespace

SUtilityGui::SUtilityGui(const CString& iconPath, const CString& largePath)
    : m_IconPath(iconPath), m_LargePath(largePath) {
    Reload();
}

SUtilityGui::~SUtilityGui() = default;

void SUtilityGui::Reload() {
    LoadOwnOrDefault(m_Icon, m_IconPath, IDB_230);
    m_bOwnLarge = LoadOwnOrDefault(m_Large, m_LargePath, IDB_231);
}
