// Downloads the partition files the servers name, one after another, on the
// "Partition Download Thread", with a growing pause between failed attempts,
// into the data folder's "Download" folder, and hands each finished file to
// the partition store, which installs it. Progress and failures go to the
// technician window as download lines.
//
// DownloadPartitionFile is called on the Server Resource thread; the
// download runs on its own thread. One lock guards the queue and the
// thread's handle: the thread finds the queue empty and clears the handle in
// one hold of it, so a URL queued at that moment starts a new thread.
#pragma once

#include <atomic>
#include <cstdint>

#include <vector>

#include "CZuvoString.h"
#include "EngineApi.h"
#include "IZuvoHTTP.h"
#include "platform/WinTypes.h"

class IBinaryFile;
class ILock;

class ENGINE_API CPartitionsManager : public IHTTPCallback {
public:
    static CPartitionsManager& GetInstance();

    // Queues url; starts the download thread when none runs.
    void DownloadPartitionFile(const CZuvoString& url);
    // Once: releases the lock. The destructor calls it.
    void Terminate();
    // The largest file and the whole time one download may take: by default
    // the largest partition the store loads and 30 minutes (tests shorten
    // them). A file past the size is erased and not tried again; a download
    // past the time fails its attempt.
    void SetDownloadLimits(uint64_t maxBytes, DWORD totalMs);

    // The body of a download, piece by piece (the download thread).
    bool OnReceivedData(const BYTE* data, DWORD length) override;

    CPartitionsManager(const CPartitionsManager&) = delete;
    CPartitionsManager& operator=(const CPartitionsManager&) = delete;

private:
    friend class CPartitionsManagerProbe;  // the benchmark times one download

    CPartitionsManager();
    virtual ~CPartitionsManager();

    // Takes every queued URL, oldest first, into out; when there is none,
    // clears m_thread in the same hold of the lock. True when out is not empty.
    bool GetDownloadFileVecForThread(std::vector<CZuvoString>& out);
    static void DownloadThread(void* self);
    void RunDownloads();
    void DownloadFileForThread(const CZuvoString& url);
    // One request of path on host:port, its body streamed into the file
    // local; the web request's result (a piece that cannot be written makes
    // it a failure). opened: whether local could be opened; once it is, the
    // attempt of url is reported started (no line without a url).
    EZuvoHTTPReturnCode FetchToFile(IZuvoHTTP* http, const CZuvoString& host, const CZuvoString& path, WORD port,
                                    const CZuvoString& local, bool& opened, const CZuvoString* url, int attempt);
    bool ParseDownloadFileURL(const CZuvoString& url, CZuvoString& host, CZuvoString& path, CZuvoString& fileName,
                              WORD& port);
    void SetPaths();

    CZuvoString m_downloadFolder;
    IBinaryFile* m_file = nullptr;
    DWORD m_thread = 0;
    ILock* m_pLock;
    std::vector<CZuvoString> m_queue;
    bool m_bReleased = false;
    // The current download could not write a piece (the file is short).
    bool m_writeFailed = false;
    // The current download was ended by the engine's stop.
    bool m_stopped = false;
    // The current download's bytes so far, and whether they passed the limit.
    uint64_t m_received = 0;
    bool m_tooLarge = false;
    bool m_overdue = false;
    std::atomic<uint64_t> m_maxBytes;
    std::atomic<DWORD> m_totalMs;
};
