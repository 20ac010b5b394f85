#include "CHttpHandler.h"

#include <memory>
#include <new>
#include <vector>

#include "CAPDatabase.h"
#include "CAutoLock.h"
#include "CBandwidthMeasurement.h"
#include "CC2ADrvResConStateMsg.h"
#include "CC2AMsg.h"
#include "CClassFactory.h"
#include "CConfiguration.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CDrvResource.h"
#include "CEventsManager.h"
#include "CHotspotHandling.h"
#include "CMacAddr.h"
#include "CMeasurementHooks.h"
#include "CMeasurementSession.h"
#include "CRuntimeDatabase.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "CVerifiedSite.h"
#include "CVerifiedSitesList.h"
#include "DownloadPieces.h"
#include "EngineTrace.h"
#include "ILock.h"
#include "ITrigger.h"
#include "NMeasureAbort.h"
#include "NSystemFunc.h"
#include "NTimeMan.h"
#include "NTriggers.h"
#include "SAPInfo.h"
#include "SDefaultApView.h"
#include "platform/NetWaits.h"

using NMeasureAbort::ShouldAbort;

namespace {

constexpr unsigned FILE_ID = 49;
constexpr unsigned MSG_THREAD_START = 8640;
constexpr unsigned MSG_THREAD_EXIT = 8641;
constexpr unsigned MSG_NO_DEFAULT_AP = 8642;   // warning: woken without a default access point
constexpr unsigned MSG_PASS_RESULT = 8643;     // "%d|%d|%d|%d|": quick, result, home site, answer
constexpr unsigned MSG_NO_SITES = 8644;        // error: the verified-site list is empty
constexpr unsigned MSG_TOO_MANY_SITES = 8645;  // warning "%u|%u|": table size, entries used
constexpr unsigned MSG_NO_CHECKS = 8646;       // error: a pass without entries
constexpr unsigned MSG_PASS_ABANDONED = 8647;  // "%d|": 1 exit, 2 interrupt
constexpr unsigned MSG_FORCED_TIMEOUT = 8648;  // "%d|%u|": entry, elapsed product ms
constexpr unsigned MSG_QUICK_GAVE_UP = 8649;   // "%d|%u|": home-site entry, elapsed product ms
constexpr unsigned MSG_BAD_INDEX = 8650;       // error "%u|": a check thread's entry index
constexpr unsigned MSG_ENTRY_TAKEN = 8651;     // warning "%u|": the entry was started again before its thread ran
constexpr unsigned MSG_NO_SITE = 8652;         // error "%u|": an entry without a site
constexpr unsigned MSG_CHECK_NO_AP = 8653;     // error "%u|": a check without a default access point
constexpr unsigned MSG_NO_WEB_CLIENT = 8654;   // error "%u|"
constexpr unsigned MSG_CHECK_DONE = 8655;      // "%u|%d|%d|%u|": entry, return code, result, length
constexpr unsigned MSG_CHECK_NOT_OWN = 8656;   // warning "%u|": the entry is no longer this thread's
constexpr unsigned MSG_NO_LOCATION = 8657;     // error "%u|": a redirect without its headers' "Location"
constexpr unsigned MSG_AP_CHANGED = 8658;      // warning: the default access point changed during the pass
constexpr unsigned MSG_DECISION = 8659;        // "%d|%d|%d|%d|%d|": decision, internet, captive, manual, white
constexpr unsigned MSG_PASS_CUT = 8660;        // "%d|": the pass was cut short, 1 parked, 0 woken again
constexpr unsigned MSG_START_FAILED = 8661;    // error "%u|": a check thread could not be started
constexpr unsigned MSG_TIMEOUT = 8662;         // "%d|%u|": quick, check time-out in product ms
constexpr unsigned MSG_CAPTIVE_CHECK = 8663;   // "%d|%d|%d|": completed, WISPr, login

#define HTTP_TRACE(level, id, ...) ENGINE_TRACE(LOG_MODULE_WEB_CHECK, FILE_ID, level, id, __VA_ARGS__)

// Decisions after a pass, as traced.
constexpr int DECIDE_KEEP = 0;
constexpr int DECIDE_BROWSER = 1;
constexpr int DECIDE_GIVE_UP_CAPTIVE = 2;
constexpr int DECIDE_NO_INTERNET = 3;
constexpr int DECIDE_GIVE_UP_NO_INTERNET = 4;
constexpr int DECIDE_NOTHING = 5;

// Last roam reasons stored by the verification.
constexpr WORD ROAM_REASON_NO_INTERNET = 2;
constexpr WORD ROAM_REASON_CAPTIVE = 4;
// Accessibility of an access point as reported to the service.
constexpr unsigned short ACCESS_NO_INTERNET = 2;
constexpr unsigned short ACCESS_INTERNET = 3;

// The argument of a check thread: the entry index in the low bits (an index
// of 10 or more is refused), the entry's start above them.
constexpr uintptr_t INDEX_BITS = 4;
constexpr uintptr_t INDEX_MASK = (uintptr_t{1} << INDEX_BITS) - 1;

struct SHttpCheckEntry {
    CVerifiedSite* m_pSite = nullptr;  // owned until the entry's thread takes it
    int32_t m_result = CHttpHandler::CHECK_PENDING;
    uintptr_t m_thread = CHttpHandler::THREAD_GIVEN_UP;
    bool m_bDone = true;
    bool m_bHomeSite = false;
    DWORD m_timeoutMs = 0;
    std::u16string m_redirectURL;
    std::u16string m_redirectParams;
    // For the pass's forced time-out line (the thread owns the site).
    std::u16string m_host;
    // Which start of the entry its thread belongs to.
    uintptr_t m_start = 0;
};

// Made on first use, never destroyed (see the header).
struct SCheckTable {
    ILock* lock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    SHttpCheckEntry entries[CHttpHandler::CHECK_TABLE_SIZE];
    uintptr_t starts = 0;
};

SCheckTable& Table() {
    static SCheckTable* table = new SCheckTable;
    return *table;
}

CInternetDetectionParam& Detector() { return CDetectionManager::GetInstance().GetInternetDetect(); }

ITrigger* ExitTrigger() { return CThreadsMan::GetInstance().GetExitTrigger(); }

// What the pass's decision reads from the default access point. The scan
// merges (a new BSSID of the network passes on its portal marks and
// category), the server's topology results and the clients' commands write
// these fields under the knowledge base's lock from their own threads: they
// are copied in one go under that lock.
struct SDecisionInputs {
    bool gate = false;
    bool white = false;
    bool automatic = false;
    bool wisprPortal = false;
    bool wisprLoginFailed = false;
    bool browserOpen = false;
};

SDecisionInputs DecisionInputs(const SAPInfo* ap) {
    CAPInfoMapLocker hold;
    SDecisionInputs in;
    in.gate = ap->IsHotspotGate();
    in.white = ap->InWhiteList();
    in.automatic = ap->IsAutoConnectToCP();
    in.wisprPortal = ap->IsWISPrPortal();
    in.wisprLoginFailed = ap->m_runtime.GetWisprError() == SAPRuntimeParams::WISPR_ERROR_LOGIN;
    in.browserOpen = ap->IsCPBrowserOpen();
    return in;
}

// Waits for the exit trigger or the interrupt event: 1 exit, 2 interrupt, 0 time-out.
int WaitExitOrInterrupt(DWORD ms) {
    ITrigger* exitTrigger = ExitTrigger();
    ITrigger* interrupt = Detector().GetInterruptEvent();
    ITrigger* cut[] = {exitTrigger, interrupt};
    ITrigger* which = NTriggers::WaitForSomeTriggers(cut, interrupt ? 2 : 1, ms);
    if (!which) return 0;
    return which == exitTrigger ? 1 : 2;
}

void RaiseConnState() {
    auto* msg = new (std::nothrow) CC2ADrvResConStateMsg();
    if (msg) RaiseC2AMsg(msg);
}

// The server's topology results read and set the reported accessibility
// under the knowledge base's lock, and the cache entry is made from fields
// the scan merges write under it.
void StoreAccessibility(SAPInfo* ap, unsigned short value) {
    CAPInfoMapLocker hold;
    CAPDatabase::GetInstance().StoreAccessibilityToReport(ap, value);
}

void RecordRoamReason(WORD reason) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    runtime.SetLastRoamReason(static_cast<NStatusDefs::LAST_ROAM_REASON>(reason));
    runtime.SetLastRoamTime(NTimeMan::GetMilliSecSinceBoot());
}

// The check time-out of a pass, in product milliseconds.
DWORD CheckTimeoutMs(bool quick) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    LONG seconds = 0;
    if (modes.IsManualMode()) {
        seconds = runtime.GetManualHttpDetectTimeout();
    } else {
        seconds = runtime.GetAutoHttpDetectTimeout();
        if (const SAPInfo* ap = modes.GetDefaultAP()) {
            if (!ap->GetConnectedToStatus()) seconds = runtime.GetAutoHttpDetectFirstTimeout();
        } else {
            HTTP_TRACE(LOG_LEVEL_ERROR, MSG_NO_DEFAULT_AP, "");
        }
    }
    if (!quick) seconds -= runtime.GetHttpDelayTimeout();
    // A setting that leaves no time at all still gives each check a second:
    // a time-out of 0 would mean the web client's own defaults.
    if (seconds < 1) seconds = 1;
    return static_cast<DWORD>(seconds) * 1000u;
}

}  // namespace

int CHttpHandler::StartChecks(bool quick) {
    std::vector<CVerifiedSite*> sites;
    CVerifiedSitesList::GetInstance().CopySites(sites);
    if (sites.empty()) {
        HTTP_TRACE(LOG_LEVEL_ERROR, MSG_NO_SITES, "");
        return 0;
    }
    // Every home site of the list had an entry in the quick pass; the full
    // pass starts after them, so that those still running stay in the table.
    unsigned homeSites = 0;
    for (const CVerifiedSite* site : sites)
        if (site->IsHomeSite()) ++homeSites;
    // Only the sites of this pass, but never none.
    for (auto it = sites.begin(); it != sites.end() && sites.size() > 1;) {
        if ((*it)->IsHomeSite() == quick) {
            ++it;
            continue;
        }
        delete *it;
        it = sites.erase(it);
    }
    const DWORD timeoutMs = CheckTimeoutMs(quick);
    HTTP_TRACE(LOG_LEVEL_TRACE, MSG_TIMEOUT, "%d|%u|", quick ? 1 : 0, timeoutMs);

    SCheckTable& table = Table();
    // Held while the threads start and their handles are stored: a new
    // thread's first step takes it, so it always reads its own entry.
    CAutoLock hold(table.lock);
    const unsigned first = quick ? 0 : std::min(homeSites, MAX_CHECKS);
    unsigned count = first + static_cast<unsigned>(sites.size());
    if (count > MAX_CHECKS) {
        HTTP_TRACE(LOG_LEVEL_WARNING, MSG_TOO_MANY_SITES, "%u|%u|", CHECK_TABLE_SIZE, MAX_CHECKS);
        count = MAX_CHECKS;
    }
    size_t next = 0;
    for (unsigned index = first; index < count; ++index, ++next) {
        SHttpCheckEntry& e = table.entries[index];
        // A copy whose thread never came to take it.
        delete e.m_pSite;
        CVerifiedSite* site = sites[next];
        sites[next] = nullptr;
        e.m_pSite = site;
        e.m_result = CHECK_PENDING;
        e.m_bDone = false;
        e.m_bHomeSite = site->IsHomeSite();
        e.m_timeoutMs = timeoutMs;
        e.m_redirectURL.clear();
        e.m_redirectParams.clear();
        e.m_host = site->GetHost();
        e.m_start = ++table.starts;
        const uintptr_t argument = e.m_start << INDEX_BITS | index;
        const uintptr_t thread = NSystemFunc::BeginThread(PerformHTTPConnect, reinterpret_cast<void*>(argument));
        if (thread == static_cast<uintptr_t>(-1)) {
            HTTP_TRACE(LOG_LEVEL_ERROR, MSG_START_FAILED, "%u|", index);
            delete e.m_pSite;
            e.m_pSite = nullptr;
            e.m_thread = THREAD_GIVEN_UP;
            e.m_bDone = true;
            continue;
        }
        e.m_thread = thread;
    }
    // Sites beyond the table's last entry.
    for (CVerifiedSite* site : sites) delete site;
    return static_cast<int>(count);
}

bool CHttpHandler::CheckPass(bool quick) {
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    const int n = StartChecks(quick);
    if (n == 0) {
        HTTP_TRACE(LOG_LEVEL_ERROR, MSG_NO_CHECKS, "");
        return false;
    }
    CInternetDetectionParam& detector = Detector();
    detector.SetStage(DETECT_STAGE_CHECKING);
    const DWORD delayMs = static_cast<DWORD>(std::max<LONG>(0, CRuntimeDatabase::GetInstance().GetHttpDelayTimeout())) *
                          1000u;
    SCheckTable& table = Table();

    int32_t result = CHECK_PENDING;
    bool homeSite = false;
    for (bool walking = true; walking;) {
        if (const int cut = WaitExitOrInterrupt(POLL_MS)) {
            HTTP_TRACE(LOG_LEVEL_TRACE, MSG_PASS_ABANDONED, "%d|", cut);
            return false;
        }
        bool pending = false;
        bool stop = false;
        for (int i = 0; i < n && !stop; ++i) {
            std::u16string forcedHost, url, params;
            bool forced = false, redirect = false;
            {
                CAutoLock hold(table.lock);
                SHttpCheckEntry& e = table.entries[i];
                homeSite = e.m_bHomeSite;
                result = e.m_result;
                const DWORD elapsed = NTimeMan::GetMilliSecSinceBoot() - start;
                if (!e.m_bDone) {
                    if (elapsed > e.m_timeoutMs) {
                        // Given up: its late answer is discarded, its result stays 0.
                        HTTP_TRACE(LOG_LEVEL_WARNING, MSG_FORCED_TIMEOUT, "%d|%u|", i, elapsed);
                        e.m_thread = THREAD_GIVEN_UP;
                        e.m_bDone = true;
                        forced = true;
                        forcedHost = e.m_host;
                    } else if (quick && homeSite && elapsed > delayMs) {
                        // The quick pass waits no longer; the check goes on.
                        HTTP_TRACE(LOG_LEVEL_TRACE, MSG_QUICK_GAVE_UP, "%d|%u|", i, elapsed);
                        stop = true;
                    } else {
                        pending = true;
                    }
                } else if (result == CHECK_INTERNET) {
                    stop = true;
                } else if (result == CHECK_CAPTIVE && homeSite) {
                    url = e.m_redirectURL;
                    params = e.m_redirectParams;
                    redirect = true;
                    stop = true;
                }
            }
            if (forced) ReportHTTP(u"Internet verification failed on [%s] due to forced timeout", forcedHost.c_str());
            if (redirect) {
                // The topology report reads it under the lock on the server's thread.
                CAPInfoMapLocker locked;
                if (SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP()) ap->SetRedirectData(url, params);
            }
        }
        walking = !stop && pending;
    }

    if (homeSite && (result == CHECK_CAPTIVE || result == CHECK_FAILED)) {
        bool isWISPr = false, loginOk = false;
        const bool completed = CHotspotHandling::CheckCaptive(isWISPr, loginOk);
        HTTP_TRACE(LOG_LEVEL_TRACE, MSG_CAPTIVE_CHECK, "%d|%d|%d|", completed ? 1 : 0, isWISPr ? 1 : 0,
                   loginOk ? 1 : 0);
        if (isWISPr) {
            CHotspotHandling::SetCaptiveType(true);
            result = CHECK_CAPTIVE;
        } else if (result == CHECK_CAPTIVE) {
            CHotspotHandling::SetCaptiveType(false);
        }
        if (loginOk) result = CHECK_INTERNET;
    }
    if (result != CHECK_PENDING) {
        if (result != detector.GetStatus()) RaiseC2A(C2A_ZuvoStatusChanged, 0);
        detector.SetStatus(result);
    }
    const bool answer = result == CHECK_INTERNET || result == CHECK_CAPTIVE;
    HTTP_TRACE(LOG_LEVEL_TRACE, MSG_PASS_RESULT, "%d|%d|%d|%d|", quick ? 1 : 0, result, homeSite ? 1 : 0,
               answer ? 1 : 0);
    return answer;
}

bool CHttpHandler::CheckInternet() {
    if (CheckPass(true)) return true;
    if (ShouldAbort(CDatabaseManager::GetInstance().GetDefaultAP())) return false;
    return CheckPass(false);
}

void CHttpHandler::PerformHTTPConnect(void* argument) {
    const auto packed = reinterpret_cast<uintptr_t>(argument);
    const unsigned index = static_cast<unsigned>(packed & INDEX_MASK);
    const uintptr_t startOfEntry = packed >> INDEX_BITS;
    if (index >= CHECK_TABLE_SIZE) {
        HTTP_TRACE(LOG_LEVEL_ERROR, MSG_BAD_INDEX, "%u|", index);
        return;
    }
    constexpr const WCHAR* THREAD_NAME = u"PerformHTTPConnect";
    CThreadNamer::SetCurrentThreadName(THREAD_NAME);
    SCheckTable& table = Table();
    std::unique_ptr<CVerifiedSite> site;
    uintptr_t handle = 0;
    DWORD timeoutMs = 0;
    {
        CAutoLock hold(table.lock);
        SHttpCheckEntry& e = table.entries[index];
        if (e.m_start != startOfEntry) {
            // Started again before this thread ran: the new start owns the entry and its site.
            HTTP_TRACE(LOG_LEVEL_WARNING, MSG_ENTRY_TAKEN, "%u|", index);
            return;
        }
        handle = e.m_thread;
        site.reset(e.m_pSite);
        e.m_pSite = nullptr;
        timeoutMs = e.m_timeoutMs;
    }
    CThreadsMan& threads = CThreadsMan::GetInstance();
    const auto key = static_cast<unsigned>(handle);
    threads.AddThread(key, THREAD_NAME);

    // The scan merges rename the record under the knowledge base's lock: the
    // name and address are copied under it, and only the BSSID is kept (the
    // record may leave the knowledge base while the request runs).
    const SDefaultApView ap = SDefaultApView::Take();
    bool judged = false;
    SJudgement judgement;
    EZuvoHTTPReturnCode rc = eHTTPNotSent;
    std::u16string ssid;
    std::u16string host;
    if (!site) {
        HTTP_TRACE(LOG_LEVEL_ERROR, MSG_NO_SITE, "%u|", index);
    } else if (!ap.present) {
        HTTP_TRACE(LOG_LEVEL_ERROR, MSG_CHECK_NO_AP, "%u|", index);
    } else {
        const CMacAddr bssid = ap.topology.GetMacAddress();
        ssid = ReportSsidText(ap.topology.GetCNRSSID().GetAsStdString());
        host = site->GetHost();
        const std::u16string path = site->GetPath();
        ReportHTTP(u"Checking internet for spot [%s] on [%s]", ssid.c_str(), host.c_str());
        std::unique_ptr<IZuvoHTTP> http(
            dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient)));
        if (!http) {
            HTTP_TRACE(LOG_LEVEL_ERROR, MSG_NO_WEB_CLIENT, "%u|", index);
        } else {
            WCHAR* headers = nullptr;
            BYTE* body = nullptr;
            DWORD length = 0;
            const DWORD start = NTimeMan::GetMilliSecSinceBoot();
            {
                // The engine's stop also ends a request that waits on the network.
                zuvo::net::WaitLimits limits;
                limits.cancel = NDownloadPieces::ExitEvent(ExitTrigger());
                zuvo::net::ScopedWaitLimits bounded(limits);
                // The time-out is the network's own: real time.
                rc = http->SendHTTPReq(nullptr, eHTTPReqRawHeaders | eHTTPReqBody, host.c_str(), path.c_str(), nullptr,
                                       CHECK_PORT, nullptr, nullptr, timeoutMs, &headers, &body, &length, true);
            }
            CBandwidthMeasurement::RateFromDownload(start, length);
            CAPDatabase& db = CAPDatabase::GetInstance();
            if (SAPInfo* record = db.GetAPByMacAddr(bssid, false)) db.SetConnectedToStatus(record, true);
            if (!ShouldAbort(bssid)) {
                judgement = Judge(*site, rc, headers, body, length);
                judged = true;
            }
            HTTP_TRACE(LOG_LEVEL_TRACE, MSG_CHECK_DONE, "%u|%d|%d|%u|", index, static_cast<int>(rc),
                       judged ? judgement.result : static_cast<int>(CHECK_PENDING), length);
            if (judged && judgement.noLocation) HTTP_TRACE(LOG_LEVEL_ERROR, MSG_NO_LOCATION, "%u|", index);
            delete[] headers;
            delete[] body;
        }
    }

    bool own = false;
    {
        CAutoLock hold(table.lock);
        SHttpCheckEntry& e = table.entries[index];
        own = e.m_start == startOfEntry && e.m_thread != THREAD_GIVEN_UP;
        if (own) {
            if (judged) {
                e.m_result = judgement.result;
                e.m_redirectURL = judgement.redirectURL;
                e.m_redirectParams = judgement.redirectParams;
            }
            e.m_bDone = true;
        }
    }
    if (!own) {
        HTTP_TRACE(LOG_LEVEL_WARNING, MSG_CHECK_NOT_OWN, "%u|", index);
    } else if (judged) {
        switch (judgement.report) {
        case SJudgement::REPORT_VERIFIED: ReportHTTP(u"Internet verified on [%s]", host.c_str()); break;
        case SJudgement::REPORT_CAPTIVE: ReportHTTP(u"Spot [%s] is captive", ssid.c_str()); break;
        case SJudgement::REPORT_FAILED:
            ReportHTTP(u"Internet verification failed on [%s]. Error code: [%d]", host.c_str(), static_cast<int>(rc));
            break;
        case SJudgement::REPORT_NONE: break;
        }
    }
    threads.ThreadExitting(key);
}

void CHttpHandler::Run(ITrigger* wakeTrigger) {
    CInternetDetectionParam& detector = Detector();
    CDetectionManager& detection = CDetectionManager::GetInstance();
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    CAPDatabase& db = CAPDatabase::GetInstance();
    ITrigger* exitTrigger = ExitTrigger();
    // The engine's stop ends every network wait of this thread (the captive
    // check's requests and the WISPr login among them), as it does those of
    // the check threads.
    zuvo::net::WaitLimits limits;
    limits.cancel = NDownloadPieces::ExitEvent(exitTrigger);
    zuvo::net::ScopedWaitLimits bounded(limits);
    HTTP_TRACE(LOG_LEVEL_TRACE, MSG_THREAD_START, "");
    for (;;) {
        detector.SetStage(DETECT_STAGE_IDLE);
        // The exit trigger first: of the two, it wins.
        ITrigger* woken[] = {exitTrigger, wakeTrigger};
        ITrigger* which = NTriggers::WaitForSomeTriggers(woken, wakeTrigger ? 2 : 1, INFINITE);
        if (!which || which == exitTrigger) break;
        if (detector.IsInterrupted()) {
            detector.SetInterrupt(false);
            continue;
        }
        SAPInfo* ap = modes.GetDefaultAP();
        if (!ap) {
            HTTP_TRACE(LOG_LEVEL_WARNING, MSG_NO_DEFAULT_AP, "");
            // Awake without a connection: look again after a poll instead
            // of spinning while the wake trigger stays set.
            if (WaitExitOrInterrupt(POLL_MS) == 1) break;
            continue;
        }
        const CMacAddr bssid = ap->MacAddress();
        const int skip = detector.GetSkipNoInternet();
        ReportHTTP(u"Internet Status [%d], Skip no Internet [%d]", detector.GetStatus(), skip);

        const bool verified = CheckInternet();
        if (NTriggers::WaitForTrigger(exitTrigger, EXIT_LOOK_MS)) break;
        if (!detector.IsMeasuredInternet()) {
            detector.SetMeasuredInternet(true);
            RaiseC2A(C2A_ZuvoStatusChanged, 0);
        }
        const bool internet = detector.IsInternet();
        if (internet) {
            INT64 rx = 0, tx = 0;
            CDrvResource::GetInstance().GetRxTxUsage(rx, tx);
            // The session reads the record's topology (network id, band),
            // which the scan merge rewrites under the database's lock on the
            // connection manager's thread: it is given a copy taken under it.
            SAPInfo measured;
            {
                CAPInfoMapLocker hold;
                measured.m_topology = ap->m_topology;
            }
            CMeasurementSession::GetInstance().InternetEvent(rx, tx, &measured);
        }
        SAPInfo* current = modes.GetDefaultAP();
        if (!current || !(current->MacAddress() == bssid)) {
            HTTP_TRACE(LOG_LEVEL_WARNING, MSG_AP_CHANGED, "");
            if (SAPInfo* checked = db.GetAPByMacAddr(bssid, false)) db.SetAPConState(checked, NStatusDefs::AP_CON_IDLE);
            RaiseConnState();
            continue;
        }
        ap = current;
        if (detector.IsStopped() || detector.IsInterrupted()) {
            // Parked or woken again while the pass ran: the pass was
            // abandoned, so nothing is decided or marked from it; the thread
            // starts over (a pending interrupt is cleared at the top).
            HTTP_TRACE(LOG_LEVEL_TRACE, MSG_PASS_CUT, "%d|", detector.IsStopped() ? 1 : 0);
            continue;
        }

        const SDecisionInputs in = DecisionInputs(ap);
        const bool captive = detector.GetStatus() == CInternetDetectionParam::STATUS_CAPTIVE || in.gate;
        const bool manual = modes.IsManualMode();
        const bool white = in.white;
        const bool automatic = in.automatic;
        // The browser is of no use where a WISPr login with stored credentials may still work.
        const bool browserHelps = !in.wisprPortal || !CRuntimeDatabase::GetInstance().GetStoreCredentials() ||
                                  in.wisprLoginFailed;
        int decision = DECIDE_KEEP;
        if (skip || verified) {
            if (internet) StoreAccessibility(ap, ACCESS_INTERNET);
            if (!in.browserOpen && !internet && ((captive && manual) || white || automatic) && browserHelps) {
                decision = DECIDE_BROWSER;
            } else if (captive && !manual && !internet && !white && !automatic) {
                decision = DECIDE_GIVE_UP_CAPTIVE;
            }
        } else if (!detection.GetApDetect().IsStopped()) {
            decision = DECIDE_NO_INTERNET;
            RecordRoamReason(ROAM_REASON_NO_INTERNET);
            detector.SetStatus(CInternetDetectionParam::STATUS_NO_INTERNET);
            StoreAccessibility(ap, ACCESS_NO_INTERNET);
            if (!manual && !white && !automatic) {
                decision = DECIDE_GIVE_UP_NO_INTERNET;
            } else if (!in.browserOpen && in.gate && browserHelps) {
                decision = DECIDE_BROWSER;
            }
        } else {
            decision = DECIDE_NOTHING;
        }
        HTTP_TRACE(LOG_LEVEL_TRACE, MSG_DECISION, "%d|%d|%d|%d|%d|", decision, internet ? 1 : 0, captive ? 1 : 0,
                   manual ? 1 : 0, white ? 1 : 0);
        if (decision == DECIDE_GIVE_UP_CAPTIVE) RecordRoamReason(ROAM_REASON_CAPTIVE);
        if (decision == DECIDE_BROWSER) CHotspotHandling::OpenBrowser(ap);
        if (decision == DECIDE_GIVE_UP_CAPTIVE || decision == DECIDE_GIVE_UP_NO_INTERNET) {
            CHotspotHandling::StopDetector(ap);
        } else {
            db.ResetAllAPConState();
            db.SetRoamConnectTrialFlag(ap, false);
            db.SetAPConState(ap, NStatusDefs::AP_CON_CONNECTED);
            // The mark is a shared field: the scan merges write it too.
            if (CConfiguration::GetUseCategories()) ap->m_runtime.SetIsPrefered(true);
            if (!detector.IsConnStateSent()) {
                detector.SetConnStateSent(true);
                RaiseConnState();
            }
            CHotspotHandling::CheckDisclaimer(ap);
        }
        if (internet) CMeasurementHooks::OnInternet(ap);

        detector.SetStage(DETECT_STAGE_CHECKED);
        const int cut = WaitExitOrInterrupt(PASS_PAUSE_MS);
        if (cut == 1) break;
        if (cut == 2) detector.SetInterrupt(false);
    }
    HTTP_TRACE(LOG_LEVEL_TRACE, MSG_THREAD_EXIT, "");
}
