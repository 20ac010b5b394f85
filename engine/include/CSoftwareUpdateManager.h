// Serves the servers' software-update notice once per engine run: an
// installer of the offered version already in the data folder's "Update"
// folder is announced at once; otherwise the "Software Update Download
// Thread" downloads it into the "Download" folder with its detached
// signature ("<path>.sig"), checks the signature, moves both into "Update",
// remembers the version in the machine value "Pending Version" and announces
// it to the clients (C2A 6). A failed request or signature is tried again
// after a growing pause, at most 11 times.
//
// Nothing unsigned is ever announced or handed out: the installer found in
// "Update" is checked again before it is announced, reported ready or its
// path given, so a file planted there is never run.
//
// SoftwareUpdateParametersReady runs on the Server Resource thread, the
// download on its own thread, and isInstallerReady and GetInstallerPath on
// the threads of the engine core's clients; the lock guards the installer's
// path and the announcement.
#pragma once

#include <atomic>
#include <cstdint>

#include "CZuvoString.h"
#include "EngineApi.h"
#include "IZuvoHTTP.h"
#include "SVerUpdateParams.h"
#include "platform/WinTypes.h"

class IBinaryFile;
class ILock;
class ITrigger;

class ENGINE_API CSoftwareUpdateManager : public IHTTPCallback {
public:
    static CSoftwareUpdateManager& GetInstance();

    // The notice in CSoftwareUpdateParams is ready (the first one of the run
    // counts; later calls do nothing).
    void SoftwareUpdateParametersReady();
    // Whether a signed installer lies in the Update folder; when one does,
    // its path becomes the installer's path.
    bool isInstallerReady();
    // The installer's path; empty unless the file there is signed.
    void GetInstallerPath(CZuvoString& out);
    // Once: releases the lock. The destructor calls it.
    void Terminate();
    // The largest installer taken when the offer gives no size of its own
    // (256 MiB) and the whole time of one file's download (30 minutes);
    // tests shorten them. An installer larger than its offer's size (the
    // size rounded up to the next KB) or than this one is erased and not
    // tried again; a download past the time fails its attempt.
    void SetDownloadLimits(uint64_t maxBytes, DWORD totalMs);

    // The body of a download, piece by piece (the download thread).
    bool OnReceivedData(const BYTE* data, DWORD length) override;

    CSoftwareUpdateManager(const CSoftwareUpdateManager&) = delete;
    CSoftwareUpdateManager& operator=(const CSoftwareUpdateManager&) = delete;

private:
    CSoftwareUpdateManager();
    virtual ~CSoftwareUpdateManager();

    void SetPaths();
    bool isZuvoInstallerReady();
    static void SoftwareUpdateThread(void* self);
    void RunDownload();
    // One request of object into the file at path; the web request's result
    // (a stop or a piece that cannot be written make it a failure).
    EZuvoHTTPReturnCode Fetch(IZuvoHTTP* http, const CZuvoString& object, const CZuvoString& path, bool& opened,
                              uint64_t maxBytes);
    // The largest installer this offer may bring.
    uint64_t InstallerLimit() const;
    void EraseDownload();
    void NotifyDownloadComplete(bool ok);

    bool m_bParamsHandled = false;
    DWORD m_thread = 0;
    ILock* m_pLock;
    CZuvoString m_downloadFile;
    CZuvoString m_updateFolder;
    CZuvoString m_installerPath;
    zuvo_data_layer::SVerUpdateParams m_params;
    IBinaryFile* m_file = nullptr;
    bool m_bReleased = false;
    // Set once the starter has stored m_thread: the thread registers under it.
    ITrigger* m_pStarted;
    bool m_writeFailed = false;
    bool m_stopped = false;
    // The current file's bytes so far, its limit, and what ended it.
    uint64_t m_received = 0;
    uint64_t m_fileLimit = 0;
    bool m_tooLarge = false;
    bool m_overdue = false;
    std::atomic<uint64_t> m_maxBytes;
    std::atomic<DWORD> m_totalMs;
};
