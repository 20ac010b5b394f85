// The pictures of a spot owner or a community user that the lists draw: a
// small icon picture and a large one, from the files the community stored
// (in the user's own folder), or the default pictures when a file is
// missing or does not decode. Hung on the user record (m_attached), which
// deletes it.
#pragma once

#include "CBaseBitmap.h"
#include "SGuiUserInfo.h"
#include "platform/ui/afx/CString.h"

struct SUtilityGui : public CGuiAttachedObject {
    SUtilityGui(const CString& iconPath, const CString& largePath);
    ~SUtilityGui() override;

    // Reads both files again (the default pictures in place of one that
    // cannot be read).
    void Reload();
    // The large picture drew from its file (not the default).
    bool HasOwnLargePicture() const { return m_bOwnLarge; }

    CString m_IconPath;
    CString m_LargePath;
    CBaseBitmap m_Icon;
    CBaseBitmap m_Large;

private:
    bool m_bOwnLarge = false;
};
