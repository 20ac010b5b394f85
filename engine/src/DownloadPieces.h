// What the partition and installer downloads share: how a body is fetched,
// how often a failed file is tried again, and how a piece reaches the file.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "CTrigger.h"
#include "IBinaryFile.h"
#include "NTriggers.h"
#include "IZuvoHTTP.h"
#include "platform/KernelObject.h"
#include "platform/Sync.h"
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
// The largest partition file the store loads: a filter of 2^31 bits with 64
// hash offsets (its 32 fixed bytes, the offsets, the bits, 8 trailing bytes).
// A server's file past it is no partition: its download stops there.
constexpr uint64_t LARGEST_PARTITION_BYTES = 32 + 4 * 64 + (uint64_t{1} << 31) / 8 + 8;
// The largest installer taken when the offer gives no size of its own, and
// the largest signature file.
constexpr uint64_t LARGEST_INSTALLER_BYTES = 256ull * 1024 * 1024;
constexpr uint64_t LARGEST_SIGNATURE_BYTES = 64 * 1024;
// The whole of one download, however the server sends it (a network
// time-out: real time).
constexpr DWORD DOWNLOAD_TOTAL_MS = 30 * 60 * 1000;

// What one download may take: bytes, and time from its start.
struct SDownloadLimits {
    uint64_t maxBytes = LARGEST_PARTITION_BYTES;
    DWORD totalMs = DOWNLOAD_TOTAL_MS;
};

// The deadline of one whole download: an event for the request's wait
// limits (their cancel), set when the engine's exit trigger is set or when
// the download's time is up. A server that drips its body, each piece within
// the receive time-out, is ended by it.
class CDownloadWatch {
public:
    CDownloadWatch(HANDLE exitEvent, DWORD totalMs)
        : m_cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_stop(eventfd(0, EFD_CLOEXEC)) {
        m_exit = exitEvent ? zuvo::kernel::Lookup(exitEvent) : nullptr;
        const int exitFd = m_exit ? m_exit->WaitFd() : -1;
        m_thread = std::thread([this, exitFd, totalMs] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
            pollfd fds[2] = {{m_stop, POLLIN, 0}, {exitFd, POLLIN, 0}};
            for (;;) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                  std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    m_overdue = true;
                    SetEvent(m_cancel);
                    return;
                }
                int rc = poll(fds, exitFd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left.count(), 60000)));
                if (rc > 0 && (fds[0].revents & POLLIN)) return;
                if (rc > 0 && (fds[1].revents & POLLIN)) {
                    SetEvent(m_cancel);
                    return;
                }
            }
        });
    }
    ~CDownloadWatch() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_stop, &one, sizeof one);
        m_thread.join();
        close(m_stop);
        CloseHandle(m_cancel);
    }
    CDownloadWatch(const CDownloadWatch&) = delete;
    CDownloadWatch& operator=(const CDownloadWatch&) = delete;

    HANDLE Cancel() const { return m_cancel; }
    // Whether the time was up before the download ended.
    bool Overdue() const { return m_overdue; }

private:
    HANDLE m_cancel;
    int m_stop;
    zuvo::kernel::ObjectPtr m_exit;
    std::atomic<bool> m_overdue{false};
    std::thread m_thread;
};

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
