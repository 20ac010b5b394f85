// What the partition and installer downloads share: how a body is fetched,
// how often a failed file is tried again, and how a piece reaches the file.
#pragma once

#include "CTrigger.h"
#include "IBinaryFile.h"
#include "NTriggers.h"
#include "IZuvoHTTP.h"
#include "platform/WinTypes.h"

namespace NDownloadPieces {

// The web client's flag mask: the body, streamed to the callback.
constexpr DWORD STREAM_BODY_MASK = eHTTPReqBody | eHTTPReqStream;
// The body arrives in pieces of at most this many bytes.
constexpr DWORD PIECE_BYTES = 262144;
// Each request waits at most this long to connect, send and hear the server
// (a network time-out: it runs in real time).
constexpr DWORD REQUEST_TIMEOUT_MS = 10000;
// The pause after the first failed attempt, its growth per attempt, and the
// longest pause: a file is tried at most 11 times.
constexpr int FIRST_WAIT_S = 60;
constexpr int WAIT_STEP_S = 60;
constexpr int LONGEST_WAIT_S = 600;
// A progress line every this many pieces (1 MiB).
constexpr DWORD PIECES_PER_PROGRESS_LINE = 4;

// The exit trigger's event, which also ends a request waiting on the network.
inline HANDLE ExitEvent(ITrigger* exitTrigger) {
    auto* trigger = dynamic_cast<CTrigger*>(exitTrigger);
    return trigger ? static_cast<HANDLE>(*trigger) : nullptr;
}

inline bool IsSet(ITrigger* trigger, DWORD ms) { return NTriggers::WaitForTrigger(trigger, ms) != nullptr; }

// Appends a piece to the file; false when the file did not take all of it.
inline bool WritePiece(IBinaryFile* file, const BYTE* data, DWORD length) {
    if (!file || length == 0) return true;
    const DWORD before = file->GetPosition();
    file->Write(data, length);
    return file->GetPosition() == before + length;
}

}  // namespace NDownloadPieces
