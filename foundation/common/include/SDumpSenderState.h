// What a dump sender holds between its availability check and the end of
// its upload thread. The engine's thread and the upload thread share it
// without a lock: the engine starts an upload only after a check returned
// "ready", and a check answers "uploading" while the thread id is set.
#pragma once

#include <atomic>

#include "CZuvoString.h"
#include "CommonApi.h"
#include "platform/WinTypes.h"

struct COMMON_API SDumpSenderState {
    std::atomic<DWORD> threadId{0};        // the running upload thread, 0 when none
    std::atomic<bool> packetReady{false};  // an archive waits to be uploaded
    unsigned char* packet = nullptr;       // the archive (new[], owned)
    DWORD packetLength = 0;
    CZuvoString remoteName;  // the archive's name on the server
    unsigned clientId = 0;
    unsigned userId = 0;
    CZuvoString userName;
    HANDLE thread = nullptr;  // the upload thread of this object (not of a copy)

    SDumpSenderState() = default;
    // A copy holds its own copy of the archive and no thread.
    SDumpSenderState(const SDumpSenderState& other);
    SDumpSenderState& operator=(const SDumpSenderState& other);
    ~SDumpSenderState();

    // Frees the archive and clears "ready".
    void DropPacket();
    // Waits for this object's upload thread to end.
    void WaitForUpload();
};
