#include "DumpUpload.h"

#include <cstring>
#include <mutex>
#include <new>

#include "CFTPToServer.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "NCommonExports.h"
#include "NTimeMan.h"
#include "NTriggers.h"
#include "NZipOpers.h"
#include "platform/Format.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace NDumpUpload {

namespace {

// Marks a thread that is being started and has no id yet.
constexpr DWORD kStarting = 0xFFFFFFFFu;
// The upload's pause after each chunk, and between chunks its look at the
// exit trigger.
constexpr unsigned kChunkDelayMs = 100;
constexpr DWORD kExitCheckMs = 1;
// Message of every kind when the upload server's address is unknown.
constexpr unsigned kMsgNoServer = 944;

struct SThreadStart {
    void (*thread)(void*);
    void* sender;
};

DWORD ThreadEntry(LPVOID arg) {
    SThreadStart start = *static_cast<SThreadStart*>(arg);
    delete static_cast<SThreadStart*>(arg);
    start.thread(start.sender);
    return 0;
}

}  // namespace

CZuvoString UtcTimeText() {
    SSysTime now = NTimeMan::GetUtcCurrTime();
    WCHAR text[64];
    ZuvoFormatW(text, 64, u"%u_%u_%u_%u_%u_%u", static_cast<unsigned>(now.wDay), static_cast<unsigned>(now.wMonth),
                static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wHour), static_cast<unsigned>(now.wMinute),
                static_cast<unsigned>(now.wSecond));
    return CZuvoString(text);
}

CZuvoString SafeUserName(const CZuvoString& name) {
    CZuvoString safe;
    for (int i = 0; i < name.Length(); ++i) {
        WCHAR c = name.c_str()[i];
        bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'_' || c == u'-';
        if (keep) safe.Append(&c, 1);
    }
    return safe;
}

CZuvoString MakeName(const SDumpSenderState& state, const WCHAR* prefix, const CZuvoString& timeText,
                     const WCHAR* extension) {
    CZuvoString name;
    name.Format(u"C%u_U%u_UN_%s_CV%u_%s%s%s", state.clientId, state.userId, SafeUserName(state.userName).c_str(),
                kClientVersion, prefix, timeText.c_str(), extension);
    return name;
}

bool Pack(std::initializer_list<SEntry> entries, DWORD capacity, SDumpSenderState& state) {
    state.DropPacket();
    HZIP zip = NZipOpers::CreateZip(nullptr, capacity, NZipOpers::ZIP_MEMORY);
    if (!zip) return false;
    bool ok = true;
    for (const SEntry& e : entries) {
        if (!ok) break;
        ok = NZipOpers::ZipAdd(zip, e.name, e.data, e.length, NZipOpers::ZIP_MEMORY) == NZipOpers::ZR_OK;
    }
    void* memory = nullptr;
    DWORD length = 0;
    if (ok) ok = NZipOpers::ZipGetMemory(zip, &memory, &length) == NZipOpers::ZR_OK;
    if (ok) {
        // The archive is copied out before CloseZip releases its block.
        state.packet = new (std::nothrow) unsigned char[length];
        ok = state.packet != nullptr;
        if (ok) {
            std::memcpy(state.packet, memory, length);
            state.packetLength = length;
            state.packetReady = true;
        }
    }
    NZipOpers::CloseZip(zip);
    return ok;
}

bool StartUploadThread(SDumpSenderState& state, void (*thread)(void*), void* sender) {
    state.WaitForUpload();  // the handle of an earlier, ended upload
    state.threadId = kStarting;
    auto* start = new (std::nothrow) SThreadStart{thread, sender};
    DWORD id = 0;
    HANDLE h = start ? CreateThread(nullptr, 0, ThreadEntry, start, 0, &id) : nullptr;
    if (!h) {
        delete start;
        state.threadId = 0;
        return false;
    }
    state.thread = h;
    // The thread clears the id when it ends, perhaps already.
    DWORD expected = kStarting;
    state.threadId.compare_exchange_strong(expected, id);
    return true;
}

void RunUpload(const SKind& kind, SDumpSenderState& state, const std::function<void()>& onSuccess) {
    CThreadNamer::SetCurrentThreadName(kind.threadName);
    CThreadsMan& threads = CThreadsMan::GetInstance();
    DWORD self = GetCurrentThreadId();
    threads.AddThread(self, kind.registryName);
    ITrigger* exitTrigger = threads.GetExitTrigger();
    CLogger& log = CLogger::GetInstance();

    ULONG address = NCommonExports::GetFTPServerIP();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, kind.fileId, __LINE__, LOG_LEVEL_TRACE, kind.msgStart, "%S|%u|",
                     state.remoteName.c_str(), state.packetLength);
    if (address == 0) {
        // The packet stays ready for a later attempt.
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, kind.fileId, __LINE__, LOG_LEVEL_WARNING, kMsgNoServer, "");
    } else {
        EFTPToServerErrorCodes rc;
        {
            CFTPToServer ftp(address, kChunkDelayMs);
            rc = ftp.StartSendFileToServer(state.remoteName, state.packet, state.packetLength);
            unsigned sent = 0;
            unsigned total = state.packetLength;
            while (rc == FTP_SUCCESS && sent != total) {
                if (NTriggers::WaitForTrigger(exitTrigger, kExitCheckMs)) {
                    rc = FTP_TRANSFER_FAILED;
                    break;
                }
                rc = ftp.ContinueSendFileToServer(&sent, &total);
            }
        }
        state.DropPacket();
        if (rc == FTP_SUCCESS) {
            onSuccess();
            if (log.IsEnabled())
                log.LogTrace(LOG_MODULE_GENERAL, kind.fileId, __LINE__, LOG_LEVEL_TRACE, kind.msgSuccess, "");
        } else if (log.IsEnabled()) {
            log.LogTrace(LOG_MODULE_GENERAL, kind.fileId, __LINE__, LOG_LEVEL_WARNING, kind.msgFailure, "%u|",
                         static_cast<unsigned>(rc));
        }
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, kind.fileId, __LINE__, LOG_LEVEL_TRACE, kind.msgOutcome, "%u|",
                         rc == FTP_SUCCESS ? 1u : 0u);
    }
    threads.ThreadExitting(self);
    state.threadId = 0;
}

namespace {
std::mutex g_iniPathLock;
}

const WCHAR* IniDumpPath(const SIniDumpKind& dump, CZuvoString& cache) {
    std::lock_guard<std::mutex> hold(g_iniPathLock);
    CZuvoString path(NFileOpers::GetFullPath(dump.folder));
    NFileOpers::CreateFolder(path);
    path += dump.file;
    if (cache != path) cache = path;
    return cache;
}

void CreateFileName(const SKind& kind, const SDumpSenderState& state, const WCHAR* prefix, const WCHAR* extension,
                    CZuvoString& name) {
    name = MakeName(state, prefix, UtcTimeText(), extension);
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, kind.fileId, __LINE__, LOG_LEVEL_TRACE, kind.msgNameBuilt, "%S|",
                     name.c_str());
}

EIniDumpAvailable PackIniDump(const SIniDumpKind& dump, CZuvoString& cache, SDumpSenderState& state) {
    if (state.threadId != 0) return INI_DUMP_UPLOADING;
    if (state.packetReady) return INI_DUMP_READY;
    CZuvoString path(IniDumpPath(dump, cache));
    if (!NFileOpers::FileExists(path)) return INI_DUMP_NOTHING;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!NFileOpers::GetFileData(path, &data, &length)) return INI_DUMP_NOTHING;
    bool packed = false;
    if (length <= 0xFFFFFFFFu - kArchiveMargin) {
        CZuvoString entry;
        CreateFileName(dump.kind, state, dump.entryPrefix, u".ini", entry);
        packed = Pack({{entry, data, length}}, length + kArchiveMargin, state);
    }
    delete[] data;
    if (!packed) return INI_DUMP_NOTHING;
    CreateFileName(dump.kind, state, dump.archivePrefix, u".zip", state.remoteName);
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, dump.kind.fileId, __LINE__, LOG_LEVEL_TRACE, dump.msgPacked, "%u|",
                     state.packetLength);
    return INI_DUMP_READY;
}

void FinishIniDump(const SIniDumpKind& dump, CZuvoString& cache) {
    CZuvoString path(IniDumpPath(dump, cache));
    if (static_cast<DWORD>(CMachineProperty(dump.keepSetting, NRegEntries::APP_PROP_PATH)) == 1) {
        SSysTime now = NTimeMan::GetUtcCurrTime();
        CZuvoString kept(path);
        kept.AppendFormat(u"%u%u%u%u%u%u.ini", static_cast<unsigned>(now.wDay), static_cast<unsigned>(now.wMonth),
                          static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wHour),
                          static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
        NFileOpers::RenameFile(path, kept);
    } else {
        NFileOpers::EraseFile(path);
    }
}

}  // namespace NDumpUpload
