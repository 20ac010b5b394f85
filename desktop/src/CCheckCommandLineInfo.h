// The desktop program's command line: "BringToFocus" and "sync", alone or
// joined by dashes ("-sync-BringToFocus"), in any case and with blanks
// around them; nothing else has an effect.
#pragma once

#include "platform/ui/afx/CWinApp.h"

class CCheckCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const WCHAR* param, BOOL flag, BOOL last) override;

    bool m_bBringToFocus = false;
    bool m_bSync = false;

private:
    void TestPiece(const WCHAR* begin, const WCHAR* end);
};
