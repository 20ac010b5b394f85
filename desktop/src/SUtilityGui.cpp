#include "SUtilityGui.h"

#include <map>

#include "zuvo/resources/SkinIds.h"

namespace {

// The default pictures, decoded once: every holder without a picture of its
// own shows the same one (lists of thousands of users reload their holders
// at every refresh). Only the window thread draws and loads them.
HBITMAP DefaultPicture(UINT id) {
    static std::map<UINT, CBaseBitmap> pictures;
    auto at = pictures.find(id);
    if (at == pictures.end()) {
        at = pictures.try_emplace(id).first;
        at->second.LoadBitmapW(id);
    }
    return static_cast<HBITMAP>(at->second.GetSafeHandle());
}

// The file's picture, or the default one (held, not owned); true when the
// file gave it.
bool LoadOwnOrDefault(CBaseBitmap& bitmap, const CString& path, UINT defaultId) {
    bitmap.Release();
    if (!path.IsEmpty() && bitmap.SetBitmap(path.GetString()) && bitmap.IsValid()) return true;
    bitmap.Release();
    bitmap.SetBitmap(DefaultPicture(defaultId), true);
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
