// The framework's OLE start-up for the GUI thread: COM in an apartment of
// that thread, undone when the program's life cycle ends (AfxWinMain) or
// by AfxOleTerm. The thread's message filter holds the switches of the
// busy and not-responding dialogs; no such dialogs exist here, so the
// filter only records them.
#pragma once

#include "platform/ui/UiTypes.h"

class COleMessageFilter {
public:
    // TRUE shows the "server busy" dialog while a call waits (the default).
    void EnableBusyDialog(BOOL enable = TRUE) { m_busyDialog = enable != FALSE; }
    // TRUE shows the "not responding" dialog while a call hangs (the default).
    void EnableNotRespondingDialog(BOOL enable = TRUE) { m_notRespondingDialog = enable != FALSE; }
    bool IsBusyDialogEnabled() const { return m_busyDialog; }
    bool IsNotRespondingDialogEnabled() const { return m_notRespondingDialog; }

private:
    bool m_busyDialog = true;
    bool m_notRespondingDialog = true;
};

// Starts OLE on the calling thread (once; a second call only answers TRUE)
// and gives the thread its message filter. FALSE when COM could not start.
BOOL AfxOleInit();
// The calling thread's message filter; null before AfxOleInit on it.
COleMessageFilter* AfxOleGetMessageFilter();
// Ends what AfxOleInit started on the calling thread (nothing otherwise).
void AfxOleTerm();
