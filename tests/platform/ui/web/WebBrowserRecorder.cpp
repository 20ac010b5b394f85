#include "WebBrowserRecorder.h"

#include <cstdio>

namespace zuvo::test {

std::string WebHex(LONG v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
    return text;
}

BEGIN_EVENTSINK_MAP(RecorderDialog, CDialog)
ON_EVENT(RecorderDialog, 1657, 250, RecorderDialog::OnBefore,
         VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
ON_EVENT(RecorderDialog, 1657, 252, RecorderDialog::OnNavigateComplete, VTS_DISPATCH VTS_PVARIANT)
ON_EVENT(RecorderDialog, 1657, 259, RecorderDialog::OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
ON_EVENT(RecorderDialog, 1657, 104, RecorderDialog::OnDownloadComplete, VTS_NONE)
ON_EVENT(RecorderDialog, 1657, 271, RecorderDialog::OnNavigateError,
         VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
ON_EVENT(RecorderDialog, 1657, 273, RecorderDialog::OnNewWindow, VTS_PDISPATCH VTS_PBOOL VTS_UI4 VTS_BSTR VTS_BSTR)
END_EVENTSINK_MAP()

bool EventsEnd(const RecorderDialog& dlg, const std::string& last) {
    return !dlg.events.empty() && dlg.events.back() == last;
}

}  // namespace zuvo::test
