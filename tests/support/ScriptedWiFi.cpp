#include "ScriptedWiFi.h"

#include <cstring>

#include "CThreadsMan.h"
#include "ECStatus.h"
#include "NTriggers.h"

namespace zuvo::test {

namespace {
std::atomic<ScriptedWiFi*> g_current{nullptr};
std::function<void(ScriptedWiFi&)>& MadeScript() {
    static std::function<void(ScriptedWiFi&)> script;
    return script;
}
}  // namespace

ScriptedWiFi::ScriptedWiFi() {
    if (MadeScript()) MadeScript()(*this);
    g_current = this;
}

void ScriptedWiFi::OnMade(std::function<void(ScriptedWiFi&)> script) { MadeScript() = std::move(script); }

ScriptedWiFi::~ScriptedWiFi() {
    ScriptedWiFi* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

ScriptedWiFi* ScriptedWiFi::Current() { return g_current.load(); }

void ScriptedWiFi::SetAssociationAnswer(WORD status) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_associationAnswer = status;
}

void ScriptedWiFi::QueueProfilesToManualAnswer(WORD status) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_toManualAnswers.push_back(status);
}

void ScriptedWiFi::QueueOriginalModeAnswer(WORD status) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_originalModeAnswers.push_back(status);
}

WORD ScriptedWiFi::Next(std::deque<WORD>& answers) {
    if (answers.empty()) return 0;
    WORD status = answers.front();
    answers.pop_front();
    return status;
}

WORD ScriptedWiFi::Config(bool) { return 0; }

void ScriptedWiFi::OnNextScanRead(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_scanReadHook = std::move(hook);
}

void ScriptedWiFi::OnNextStop(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopHook = std::move(hook);
}

void ScriptedWiFi::CancelDisconnect() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        hook.swap(m_stopHook);
    }
    if (hook) hook();
}

WORD ScriptedWiFi::Scan(EScanType type, std::vector<SWiFiApInfo>& results, unsigned& count) {
    count = 0;
    if (type != SCAN_TYPE_COLLECT) return type == SCAN_TYPE_START ? 0 : NStatusDefs::CS_GENERAL_FAILURE;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        hook.swap(m_scanReadHook);
    }
    if (hook) hook();
    SWiFiApInfo ap;
    std::memcpy(ap.m_ssid, kSsid, std::strlen(kSsid));
    std::memcpy(ap.m_bssid, kBssid, sizeof kBssid);
    ap.m_rssi = -50;
    results.assign(1, ap);
    count = 1;
    return 0;
}

WORD ScriptedWiFi::F1Association(const CSsid&, EEncType, const CEncKey&, EAuthMode, ERouterType, unsigned,
                                 bool* profileWritten) {
    ++m_associationCalls;
    if (profileWritten) *profileWritten = false;
    // A cancel or the program's exit ends the wait, as in a real driver.
    ITrigger* exitTrigger = CThreadsMan::GetInstance().GetExitTrigger();
    if (m_cancelF1.exchange(false) || (exitTrigger && NTriggers::WaitForSomeTriggers(&exitTrigger, 1, 0)))
        return NStatusDefs::CS_CANCELLED;
    WORD status;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        status = m_associationAnswer;
    }
    if (status == 0 || status == 262) m_associated = true;
    return status;
}

WORD ScriptedWiFi::ApDisconnect(unsigned timeoutMs) {
    m_lastDisconnectTimeout = static_cast<long>(timeoutMs);
    m_associated = false;
    return 0;
}

WORD ScriptedWiFi::GetSSID(BYTE* ssid) {
    if (m_associated) std::memcpy(ssid, kSsid, std::strlen(kSsid));
    return 0;
}

WORD ScriptedWiFi::GetAPBSsid(BYTE* bssid) {
    if (m_associated) std::memcpy(bssid, kBssid, sizeof kBssid);
    return 0;
}

unsigned ScriptedWiFi::GetProfilesNames(std::vector<SProfileName>& profiles) {
    profiles.clear();
    return 0;
}

WORD ScriptedWiFi::SetAllProfilesToManual() {
    ++m_toManualCalls;
    std::lock_guard<std::mutex> hold(m_lock);
    return Next(m_toManualAnswers);
}

WORD ScriptedWiFi::SetAllProfilesToOriginalMode() {
    ++m_originalModeCalls;
    std::lock_guard<std::mutex> hold(m_lock);
    return Next(m_originalModeAnswers);
}

WORD ScriptedWiFi::GetAdapterMac(BYTE* mac) {
    const unsigned char own[6] = {0x00, 0x1b, 0x77, 0x10, 0x20, 0x30};
    std::memcpy(mac, own, sizeof own);
    return 0;
}

WORD ScriptedWiFi::F3Dhcp(BYTE*, BYTE* gateway, BYTE* mask, BYTE* ip, unsigned) {
    const BYTE gw[4] = {10, 9, 0, 1}, m[4] = {255, 255, 255, 0}, address[4] = {10, 9, 0, 20};
    std::memcpy(gateway, gw, 4);
    std::memcpy(mask, m, 4);
    std::memcpy(ip, address, 4);
    return 0;
}

bool ScriptedWiFi::GetRxTxUsage(int64_t& rx, int64_t& tx) {
    rx = tx = 0;
    return true;
}

bool ScriptedWiFi::GetCellularRxTxUsage(int64_t& rx, int64_t& tx) {
    rx = tx = 0;
    return false;
}

}  // namespace zuvo::test
