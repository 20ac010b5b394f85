// Sends the captive-portal page dump ("CaptiveDump\CaptiveDump.ini" in the
// data folder) to the diagnostics upload server: an availability check packs
// it into an in-memory ZIP archive, a send uploads the archive on a thread
// of its own. After a successful upload the dump is erased, or kept under a
// time-stamped name when "SaveCaptiveDump" is 1.
#pragma once

#include "CZuvoString.h"
#include "CommonApi.h"
#include "SDumpSenderState.h"

enum ECaptiveInfoAvailableResult : int32_t {
    CAPTIVE_INFO_READY = 0,      // a packet is ready
    CAPTIVE_INFO_NOTHING = 1,    // nothing to send, or packing failed
    CAPTIVE_INFO_UPLOADING = 2,  // an upload is running
};

class COMMON_API CSendCaptiveInfo {
public:
    // Idle; builds the dump's path (creating its folder).
    CSendCaptiveInfo();
    CSendCaptiveInfo(const CSendCaptiveInfo& other);
    CSendCaptiveInfo& operator=(const CSendCaptiveInfo& other);
    // Waits for a running upload of this object.
    ~CSendCaptiveInfo();

    void SetUser(unsigned clientId, unsigned userId, const WCHAR* userName);
    ECaptiveInfoAvailableResult IsCaptiveInfoAvailable();
    // Starts the upload; called after IsCaptiveInfoAvailable returned READY.
    void SendCaptiveInfoToServer();
    // Where the captive-portal client writes the dump.
    static const WCHAR* GetCaptiveDumpFile();

private:
    static void ReportSendingThread(void* sender);
    void CreateFileName(const WCHAR* prefix, const WCHAR* extension, CZuvoString& name);
    void HandleCaptiveReportSendingOK();

    SDumpSenderState m_state;
    static CZuvoString m_CaptiveDumpFile;
};
