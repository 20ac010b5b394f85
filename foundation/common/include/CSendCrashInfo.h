// Sends the desktop application's crash dump ("CRASH.DMP" in the data
// folder, with "ERRORLOG.TXT" when there is one) to the diagnostics upload
// server, once per dump: the date stamp of the last dump sent is kept in
// "Client CrashFile Date", and after one dump (sent or found already sent)
// nothing more is done in this process.
#pragma once

#include <atomic>

#include "CZuvoString.h"
#include "CommonApi.h"
#include "SDumpSenderState.h"

enum ECrashInfoAvailableResult : int32_t {
    CRASH_INFO_READY = 0,      // a packet is ready
    CRASH_INFO_FAILED = 1,     // reading or packing the dump failed
    CRASH_INFO_NO_NEW = 2,     // no dump, or the one sent before
    CRASH_INFO_FINISHED = 3,   // nothing more to do in this process
    CRASH_INFO_UPLOADING = 4,  // an upload is running
};

class COMMON_API CSendCrashInfo {
public:
    CSendCrashInfo();
    CSendCrashInfo(const CSendCrashInfo& other);
    CSendCrashInfo& operator=(const CSendCrashInfo& other);
    // Waits for a running upload of this object.
    ~CSendCrashInfo();

    void SetUser(unsigned clientId, unsigned userId, const WCHAR* userName);
    // The desktop's own dump: read from the user's own folder, where the
    // desktop's crash handler writes it, and its date kept in the user's
    // settings (a member's process cannot write the machine's). Set before
    // the first IsCrashInfoAvailable.
    void UseUserFolder() { m_userFolder = true; }
    ECrashInfoAvailableResult IsCrashInfoAvailable();
    // Starts the upload; called after IsCrashInfoAvailable returned READY.
    void SendCrashInfoToServer();

private:
    static void ReportSendingThread(void* sender);
    void CreateFileName(const WCHAR* prefix, const CZuvoString& timeText, const WCHAR* extension, CZuvoString& name);
    void HandleCrashReportSendingOK();

    SDumpSenderState m_state;
    std::atomic<bool> m_finished{false};  // set by the upload thread too
    CZuvoString m_dumpDate;
    bool m_userFolder = false;
};
