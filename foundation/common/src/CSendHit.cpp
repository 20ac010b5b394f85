#include "CSendHit.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <string>

#include "CClassFactory.h"
#include "CLock.h"
#include "CThreadNamer.h"
#include "ISystemInformation.h"
#include "IZuvoHTTP.h"
#include "NSystemFunc.h"
#include "platform/Format.h"
#include "platform/OutsideHosts.h"
#include "platform/PercentEncode.h"
#include "platform/Text.h"

namespace {

// The client's version, 3.9.3.0, as the statistics pages take it.
constexpr int kClientBuild = 3930;
// Hits report no language.
constexpr int kLanguageId = 0;
// A hit gives up after this long; nobody waits for it anyway.
constexpr DWORD kHitTimeoutMs = 4000;
// Offer pages whose hit carries t=1, f=1 and o=1.
bool PageIn(uint32_t page, uint32_t first) { return page == first || page == first + 1; }

// Holds the sender's lock for a scope.
class CHeld {
public:
    explicit CHeld(ILock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CHeld() { m_lock.Unlock(); }
    CHeld(const CHeld&) = delete;
    CHeld& operator=(const CHeld&) = delete;

private:
    ILock& m_lock;
};

// A text as a query value: characters outside RFC 3986's unreserved set as
// %XX of their UTF-8 bytes. A request line cannot carry a space, and a '&'
// or '=' in the text must not start another field.
std::u16string QueryValue(const WCHAR* text) { return zuvo::fs::PercentEncode(zuvo::text::ToUtf8(text ? text : u"")); }

}  // namespace

const WCHAR* const CSendHit::REG_SEND_TRACK_HITS_ENG = u"Send Track Hits Eng";
const WCHAR* const CSendHit::REG_SEND_TRACK_HITS_UI = u"Send Track Hits UI";

CSendHit& CSendHit::GetInstance() {
    // Never destroyed: hit threads are not waited for and may outlive main.
    static CSendHit* instance = new CSendHit;
    return *instance;
}

CSendHit::CSendHit() {
    m_lock.reset(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock)));
    if (!m_lock) m_lock.reset(new CLock);

    if (IBaseInt* made = CClassFactory::GetInterface(EInterfaceType::SystemInformation)) {
        if (auto* info = dynamic_cast<ISystemInformation*>(made)) {
            m_osMajor = static_cast<int>(info->GetOsMajorVersion());
            m_osMinor = static_cast<int>(info->GetOsMinorVersion());
            m_servicePack = info->GetServicePackStr();
            m_platform = static_cast<int>(info->GetPlatform());
        }
        delete made;
    }

    // The service's web server, as the table of outside hosts names it.
    zuvo::net::HostPort web;
    if (zuvo::net::OutsideHostDefault(zuvo::net::hosts::kWeb, web)) {
        m_webServer = zuvo::text::Widen(web.host).c_str();
        m_webPort = web.port;
    }
}

CSendHit::~CSendHit() = default;

void CSendHit::SetActive(bool active) { m_active = active; }

void CSendHit::SetCampaign(int campaign, int channel) {
    CHeld held(*m_lock);
    m_campaign = campaign;
    m_channel = channel;
}

void CSendHit::SetCNC(unsigned clientNumber) {
    CHeld held(*m_lock);
    m_clientNumber = clientNumber;
}

void CSendHit::SetCNU(unsigned userNumber) {
    CHeld held(*m_lock);
    m_userNumber = userNumber;
}

void CSendHit::SetHideInTray(bool value) {
    CHeld held(*m_lock);
    m_hideInTray = value;
}

void CSendHit::SetShowUserRegistration(bool value) {
    CHeld held(*m_lock);
    m_showUserRegistration = value;
}

void CSendHit::SetSilentInstall(bool value) {
    CHeld held(*m_lock);
    m_silentInstall = value;
}

void CSendHit::SetApplicationUpgraded(bool value) {
    CHeld held(*m_lock);
    m_applicationUpgraded = value;
}

void CSendHit::InitiateSendURL(ESendHitStep step) {
    if (!m_active) return;
    ++m_stepHitsInFlight;
    if (NSystemFunc::BeginThread(SendURLThread, reinterpret_cast<void*>(static_cast<intptr_t>(step))) ==
        static_cast<uintptr_t>(-1))
        --m_stepHitsInFlight;
}

bool CSendHit::WaitForStepHits(unsigned timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_stepHitsInFlight.load() > 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void CSendHit::InitiateUserBehaviorHit(EPCUserBehaviour behaviour) {
    NSystemFunc::BeginThread(SendUserBehaviorHitThread, reinterpret_cast<void*>(static_cast<intptr_t>(behaviour)));
}

void CSendHit::InitiateSendOfferTracking(const SOfferTrackingInfo* info) {
    if (!info) return;
    // The record is the thread's to delete; without a thread it is ours.
    if (NSystemFunc::BeginThread(SendOfferTrackingThread, const_cast<SOfferTrackingInfo*>(info)) ==
        static_cast<uintptr_t>(-1))
        delete info;
}

void CSendHit::SendURLThread(void* argument) {
    CThreadNamer::SetCurrentThreadName(u"Send URL Thread");
    GetInstance().SendURL(static_cast<ESendHitStep>(reinterpret_cast<intptr_t>(argument)));
    --GetInstance().m_stepHitsInFlight;
}

void CSendHit::SendUserBehaviorHitThread(void* argument) {
    CThreadNamer::SetCurrentThreadName(u"Send User Behavior Thread");
    GetInstance().SendUserBehaviorHit(static_cast<EPCUserBehaviour>(reinterpret_cast<intptr_t>(argument)));
}

void CSendHit::SendOfferTrackingThread(void* argument) {
    CThreadNamer::SetCurrentThreadName(u"Send Offer Tracking Thread");
    auto* info = static_cast<const SOfferTrackingInfo*>(argument);
    GetInstance().SendOfferTracking(info);
    delete info;
}

void CSendHit::SendURL(ESendHitStep step) {
    int campaign = 0, channel = 0;
    GetCampaign(campaign, channel);
    std::u16string servicePack = QueryValue(m_servicePack.c_str());
    std::u16string path = ZuvoStrFormatW(
        u"static/statistics/InstallStep.php?cm=%d&ch=%d&sid=%d&maj=%d&min=%d&build=%d&plat=%d&SP=%s&LangId=%d",
        campaign, channel, static_cast<int>(step), m_osMajor, m_osMinor, kClientBuild, m_platform, servicePack.c_str(),
        kLanguageId);
    SendHttp(path.c_str());
}

void CSendHit::SendUserBehaviorHit(EPCUserBehaviour behaviour) {
    unsigned clientNumber = 0, userNumber = 0;
    GetUserData(clientNumber, userNumber);
    std::u16string path = ZuvoStrFormatW(u"static/statistics/PC/UserBehavior%d.php?c=%u&u=%u&o=%d",
                                         static_cast<int>(behaviour), clientNumber, userNumber, m_osMajor);
    SendHttp(path.c_str());
}

void CSendHit::SendOfferTracking(const SOfferTrackingInfo* info) {
    if (!info) return;
    int campaign = 0, channel = 0;
    bool upgraded = false, silent = false, registration = false, tray = false;
    {
        // Read together, so that a hit never mixes old and new values.
        CHeld held(*m_lock);
        campaign = m_campaign;
        channel = m_channel;
        upgraded = m_applicationUpgraded;
        silent = m_silentInstall;
        registration = m_showUserRegistration;
        tray = m_hideInTray;
    }
    const uint32_t page = info->page;
    std::u16string path = ZuvoStrFormatW(
        u"static/statistics.php?cm=%d&ch=%d&Page=%d&u=%d&s=%d&r=%d&y=%d&t=%d&f=%d&o=%d&newpage=-1&chbxa=%d&chbxb=%d&"
        u"chbxc=%d",
        campaign, channel, static_cast<int>(page), int{upgraded}, int{silent}, int{registration}, int{tray},
        int{PageIn(page, 6)}, int{PageIn(page, 8)}, int{PageIn(page, 10)}, int{info->chbxa}, int{info->chbxb},
        int{info->chbxc});
    SendHttp(path.c_str());
}

void CSendHit::GetCampaign(int& campaign, int& channel) {
    CHeld held(*m_lock);
    campaign = m_campaign;
    channel = m_channel;
}

void CSendHit::GetUserData(unsigned& clientNumber, unsigned& userNumber) {
    CHeld held(*m_lock);
    clientNumber = m_clientNumber;
    userNumber = m_userNumber;
}

void CSendHit::SendHttp(const WCHAR* path) {
    if (m_webServer.IsEmpty()) return;
    IBaseInt* made = CClassFactory::GetInterface(EInterfaceType::WebClient);
    if (auto* http = dynamic_cast<IZuvoHTTP*>(made)) {
        WCHAR* headers = nullptr;
        BYTE* body = nullptr;
        DWORD length = 0;
        // Nothing asked of the answer (mask 0): only its result code, which
        // nobody reads.
        http->SendHTTPReq(nullptr, 0, m_webServer.c_str(), path, nullptr, m_webPort, nullptr, nullptr, kHitTimeoutMs,
                          &headers, &body, &length, false);
        delete[] headers;
        delete[] body;
    }
    delete made;
}
