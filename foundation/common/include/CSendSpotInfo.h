// Sends the spot dump ("SpotDump\SpotDump.ini" in the
// data folder) to the diagnostics upload server: an availability check packs
// it into an in-memory ZIP archive, a send uploads the archive on a thread
// of its own. After a successful upload the dump is erased, or kept under a
// time-stamped name when "SaveSpotDump" is 1.
#pragma once

#include "CZuvoString.h"
#include "CommonApi.h"
#include "SDumpSenderState.h"

enum ESpotInfoAvailableResult : int32_t {
    SPOT_INFO_READY = 0,      // a packet is ready
    SPOT_INFO_NOTHING = 1,    // nothing to send, or packing failed
    SPOT_INFO_UPLOADING = 2,  // an upload is running
};

class COMMON_API CSendSpotInfo {
public:
    // Idle; builds the dump's path (creating its folder).
    CSendSpotInfo();
    CSendSpotInfo(const CSendSpotInfo& other);
    CSendSpotInfo& operator=(const CSendSpotInfo& other);
    // Waits for a running upload of this object.
    ~CSendSpotInfo();

    void SetUser(unsigned clientId, unsigned userId, const WCHAR* userName);
    ESpotInfoAvailableResult IsSpotInfoAvailable();
    // Starts the upload; called after IsSpotInfoAvailable returned READY.
    void SendSpotInfoToServer();
    // Where the engine writes the dump.
    static const WCHAR* GetSpotDumpFile();

private:
    static void ReportSendingThread(void* sender);
    void CreateFileName(const WCHAR* prefix, const WCHAR* extension, CZuvoString& name);
    void HandleSpotReportSendingOK();

    SDumpSenderState m_state;
    static CZuvoString m_SpotDumpFile;
};
