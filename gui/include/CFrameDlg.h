// The base of the program's main window: a top-level skinned dialog with its
// own taskbar button and icon that repaints itself completely after every
// size change and records, when it is destroyed, whether it was maximised
// or minimised ("Frame Size State" under the application key).
#pragma once

#include "CBaseDlg.h"
#include "GuiApi.h"

class GUI_API CFrameDlg : public CBaseDlg {
public:
    // "Frame Size State": 1 maximised, 2 minimised, 0 neither.
    static const WCHAR* const REG_SIZE_STATE_VAL;

    explicit CFrameDlg(UINT templateId);
    ~CFrameDlg() override;

    BOOL OnInitDialog() override;
    virtual void OnDestroy();
    virtual void OnSize(UINT type, int cx, int cy);

    DECLARE_MESSAGE_MAP()
};
