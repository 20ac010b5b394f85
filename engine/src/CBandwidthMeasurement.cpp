#include "CBandwidthMeasurement.h"

#include <cstdint>
#include <string>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CEventsManager.h"
#include "CMacAddr.h"
#include "CRuntimeDatabase.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "DownloadPieces.h"
#include "EngineTrace.h"
#include "ILock.h"
#include "IZuvoHTTP.h"
#include "NMeasureAbort.h"
#include "NSystemFunc.h"
#include "NTimeMan.h"
#include "SAPInfo.h"
#include "platform/NetWaits.h"
#include "platform/OutsideHosts.h"

namespace {

constexpr unsigned FILE_ID = 45;
constexpr unsigned MSG_START_FAILED = 8611;   // the thread could not be started
constexpr unsigned MSG_NO_DEFAULT_AP = 8612;  // no default access point
constexpr unsigned MSG_RESULT = 8613;         // "%d|": the result stored
constexpr unsigned MSG_NO_WEB_CLIENT = 8614;  // no web client
constexpr unsigned MSG_DOWNLOAD = 8615;       // "%d|%u|": return code, length
constexpr unsigned MSG_RATE = 8616;           // "%u|%u|": elapsed ms, length (the rate stored)
constexpr unsigned MSG_STALE = 8617;          // "%u|": a result of an older measurement dropped
constexpr unsigned MSG_STARTED = 8618;        // "%u|": the measurement's generation

// The test file, on the service's download server's HTTP port.
constexpr const WCHAR* TEST_FILE_PATH = u"/bigfile.bin";
constexpr WORD TEST_FILE_PORT = 80;

#define BW_TRACE(level, id, ...) ENGINE_TRACE(LOG_MODULE_WEB_CHECK, FILE_ID, level, id, __VA_ARGS__)

// The measurement's shared state, made on first use and never destroyed: a
// measurement thread left running at exit may still reach it.
struct SBandwidthState {
    ILock* lock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    // Held for the whole of a download: one request at a time on the client.
    ILock* webLock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    IZuvoHTTP* http = dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient));
    int result = CBandwidthMeasurement::RESULT_NONE;
    uintptr_t thread = 0;
    // Raised by every reset and start; a thread writes only its own.
    uint32_t generation = 0;
};

SBandwidthState& State() {
    static SBandwidthState* state = new SBandwidthState;
    return *state;
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

void CBandwidthMeasurement::StartBandwidth() {
    SBandwidthState& s = State();
    // The lock is held while the thread starts and its handle is stored; the
    // thread's first step takes it, so it always reads its own handle.
    CAutoLock hold(s.lock);
    const uint32_t generation = ++s.generation;
    const uintptr_t thread = NSystemFunc::BeginThread(MeasureThread,
                                                      reinterpret_cast<void*>(static_cast<uintptr_t>(generation)));
    if (thread == static_cast<uintptr_t>(-1)) {
        s.thread = 0;
        BW_TRACE(LOG_LEVEL_ERROR, MSG_START_FAILED, "");
        return;
    }
    s.thread = thread;
    BW_TRACE(LOG_LEVEL_TRACE, MSG_STARTED, "%u|", generation);
}

void CBandwidthMeasurement::ResetBandwidth() {
    SBandwidthState& s = State();
    CAutoLock hold(s.lock);
    s.result = RESULT_NONE;
    ++s.generation;
}

bool CBandwidthMeasurement::ReadBandwidth(int& out) {
    SBandwidthState& s = State();
    CAutoLock hold(s.lock);
    if (s.result == RESULT_NONE) return false;
    out = s.result > 0 ? s.result : RESULT_FAILED;
    return true;
}

bool CBandwidthMeasurement::RateOf(DWORD elapsedMs, DWORD length, float& rate) {
    if (length < MIN_RATE_LENGTH || elapsedMs == 0) return false;
    rate = static_cast<float>(static_cast<double>(length) * 8.0 / (static_cast<double>(elapsedMs) * 0.001));
    return true;
}

void CBandwidthMeasurement::RateFromDownload(DWORD startMs, DWORD length) {
    const DWORD elapsed = NTimeMan::GetMilliSecSinceBoot() - startMs;
    float rate = 0;
    if (!RateOf(elapsed, length, rate)) return;
    BW_TRACE(LOG_LEVEL_TRACE, MSG_RATE, "%u|%u|", elapsed, length);
    // Dropped by the detector's state while it is parked.
    CDetectionManager::GetInstance().GetInternetDetect().SetHttpRate(rate);
}

void CBandwidthMeasurement::DownloadTestFile(const WCHAR* host, const WCHAR* path, WORD port) {
    SBandwidthState& s = State();
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    const DWORD timeoutMs = static_cast<DWORD>(CRuntimeDatabase::GetInstance().GetManualHttpDetectTimeout()) * 1000u;
    if (!s.http) {
        BW_TRACE(LOG_LEVEL_ERROR, MSG_NO_WEB_CLIENT, "");
        return;
    }
    BYTE* body = nullptr;
    DWORD length = 0;
    EZuvoHTTPReturnCode rc;
    {
        // The engine's stop ends the download at once, whatever its time-out.
        zuvo::net::WaitLimits limits;
        limits.cancel = NDownloadPieces::ExitEvent(CThreadsMan::GetInstance().GetExitTrigger());
        zuvo::net::ScopedWaitLimits bounded(limits);
        CAutoLock hold(s.webLock);
        rc = s.http->SendHTTPReq(nullptr, eHTTPReqBody, host, path, nullptr, port, nullptr, nullptr, timeoutMs, nullptr,
                                 &body, &length, false);
    }
    BW_TRACE(LOG_LEVEL_TRACE, MSG_DOWNLOAD, "%d|%u|", static_cast<int>(rc), length);
    RateFromDownload(start, length);
    delete[] body;
}

void CBandwidthMeasurement::MeasureThread(void* argument) {
    const uint32_t generation = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
    SBandwidthState& s = State();
    uintptr_t handle = 0;
    {
        CAutoLock hold(s.lock);
        handle = s.thread;
    }
    constexpr const WCHAR* THREAD_NAME = u"MeasureBWThread";
    CThreadNamer::SetCurrentThreadName(THREAD_NAME);
    const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    if (!ap) {
        BW_TRACE(LOG_LEVEL_ERROR, MSG_NO_DEFAULT_AP, "");
        CAutoLock hold(s.lock);
        if (s.generation == generation) s.result = RESULT_FAILED;
        return;
    }
    // Only the BSSID is kept: the record may leave the knowledge base meanwhile.
    const CMacAddr bssid = ap->MacAddress();
    CThreadsMan& threads = CThreadsMan::GetInstance();
    const unsigned key = static_cast<unsigned>(handle);
    threads.AddThread(key, THREAD_NAME);

    zuvo::net::HostPort download;
    zuvo::net::OutsideHostDefault(zuvo::net::hosts::kDownload, download);
    DownloadTestFile(Widen(download.host).c_str(), TEST_FILE_PATH, TEST_FILE_PORT);

    const bool abandoned = NMeasureAbort::ShouldAbort(bssid);
    int result = RESULT_FAILED;
    bool current = false;
    {
        CAutoLock hold(s.lock);
        current = s.generation == generation;
        if (current) {
            result = abandoned ? RESULT_FAILED : static_cast<int>(CDetectionManager::GetInstance().GetHttpRate());
            s.result = result;
        }
    }
    if (!current) {
        BW_TRACE(LOG_LEVEL_WARNING, MSG_STALE, "%u|", generation);
    } else {
        BW_TRACE(LOG_LEVEL_TRACE, MSG_RESULT, "%d|", result);
        if (!abandoned) {
            ReportHTTP(u"Measured BW [%d]", result);
            RaiseC2A(C2A_ZuvoStatusChanged, 0);
        }
    }
    threads.ThreadExitting(key);
}
