// The hotspot actions the HTTP handler thread takes once a pass has settled a
// connection: giving the access point up, asking the desktop application to
// open a page, and showing the disclaimer of an unknown open network.
#include <new>
#include <string>

#include "CAPDatabase.h"
#include "CC2ADisclaimerMsg.h"
#include "CC2ADrvResConStateMsg.h"
#include "CC2AOpenBrowserMsg.h"
#include "CC2CDetectorsStopped.h"
#include "CClientPrefs.h"
#include "CCoreMsgRouter.h"
#include "CDetectionManager.h"
#include "CEventsManager.h"
#include "CHotspotHandling.h"
#include "CHttpHandler.h"
#include "CMachineProperty.h"
#include "CProviderAutoLoginData.h"
#include "CRuntimeDatabase.h"
#include "CZuvoWiFiProvider.h"
#include "EngineTrace.h"
#include "NCommonExports.h"
#include "NMeasureAbort.h"
#include "NRegEntries.h"
#include "SAPInfo.h"
#include "WebAddress.h"

using NMeasureAbort::ShouldAbort;

namespace {

constexpr unsigned FILE_ID = 51;
constexpr unsigned MSG_NO_AP = 8680;             // error "%d|": the action (1 stop, 2 browser, 3 disclaimer)
constexpr unsigned MSG_NO_MESSAGE = 8681;        // error "%d|": a message of the action could not be allocated
constexpr unsigned MSG_ABORTED = 8682;           // warning "%d|": the action
constexpr unsigned MSG_UNSAFE_LINK = 8683;       // warning: a provider link that is no plain web address
constexpr unsigned MSG_NO_DISCLAIMER = 8684;     // "%d|": why (below)
constexpr unsigned MSG_DISCLAIMER_SHOWN = 8685;  // "%s|" SSID
constexpr unsigned MSG_BROWSER = 8686;           // "%d|": 1 the provider's create-account link, 0 the search page
// "%d|%d|%d|%d|%d|%d|": category, portal, preferred, profile, encrypted, premium
constexpr unsigned MSG_KNOWN_NETWORK = 8687;

#define ACT_TRACE(level, id, ...) ENGINE_TRACE(LOG_MODULE_WEB_CHECK, FILE_ID, level, id, __VA_ARGS__)

constexpr int ACTION_STOP = 1;
constexpr int ACTION_BROWSER = 2;
constexpr int ACTION_DISCLAIMER = 3;

// Why no disclaimer is shown.
enum ENoDisclaimer : int {
    NO_DISCLAIMER_KNOWN_NETWORK = 1,  // category, portal, preferred, profile, encrypted or premium
    NO_DISCLAIMER_CONFIRMED = 2,      // the user has accepted it
    NO_DISCLAIMER_DEFAULT_OFF = 3,    // the installer's default shows none
    NO_DISCLAIMER_NOT_REQUIRED = 4,   // "ConfirmationNotRequired" is 1
    NO_DISCLAIMER_SHOWN_BEFORE = 5,   // already shown for this SSID in this run
};

// The machine-hive value that turns the disclaimer off.
constexpr DWORD DISCLAIMER_NOT_REQUIRED = 1;

std::string BssidText(const SAPInfo* ap) {
    std::string text;
    ap->MacAddress().ToStdString(text);
    return text;
}

void NoDisclaimer(SAPInfo* ap, ENoDisclaimer why) {
    ACT_TRACE(LOG_LEVEL_TRACE, MSG_NO_DISCLAIMER, "%d|", static_cast<int>(why));
    ap->m_runtime.SetRemoveProfileOnNoInternet(false);
}

}  // namespace

void CHotspotHandling::StopDetector(SAPInfo* ap) {
    CDetectionManager::GetInstance().WakeUpDetectorThreads(false);
    ReportHTTP(u"Stop Detector");
    auto* msg = new (std::nothrow) CC2CDetectorsStopped(false);
    if (!msg) {
        ACT_TRACE(LOG_LEVEL_ERROR, MSG_NO_MESSAGE, "%d|", ACTION_STOP);
        return;
    }
    msg->Send(CCoreMsgRouter::CONNECTION_MANAGER_INDEX);
    if (!ap) {
        ACT_TRACE(LOG_LEVEL_ERROR, MSG_NO_AP, "%d|", ACTION_STOP);
        return;
    }
    CAPDatabase::GetInstance().SetAPConState(ap, NStatusDefs::AP_CON_FAILED);
    if (auto* state = new (std::nothrow) CC2ADrvResConStateMsg()) RaiseC2AMsg(state);
}

void CHotspotHandling::OpenBrowser(SAPInfo* ap) {
    if (!ap) {
        ACT_TRACE(LOG_LEVEL_ERROR, MSG_NO_AP, "%d|", ACTION_BROWSER);
        return;
    }
    const std::string bssid = BssidText(ap);
    std::u16string url = NCommonExports::ZUVO_SEARCH_SITE;
    bool providerLink = false;
    // The scan merges drop the provider of a network that turned encrypted,
    // under the knowledge base's lock from the scan thread.
    bool premium = false;
    std::u16string provider;
    {
        CAPInfoMapLocker hold;
        premium = ap->IsPremiumSpot();
        ap->m_runtime.GetProvider(provider);
    }
    if (premium && !CProviderAutoLoginData::GetInstance().IsPremiumUser()) {
        IWiFiProvider* providers = CWiFiProviderFactory::GetWiFiProviderFactory();
        if (IWiFiProviderData* data = providers ? providers->GetProviderData(provider) : nullptr) {
            const std::u16string link = data->GetCreateAccountLink();
            if (NWebAddress::IsPlainWebAddress(link)) {
                url = link;
                providerLink = true;
            } else {
                ACT_TRACE(LOG_LEVEL_WARNING, MSG_UNSAFE_LINK, "");
            }
        }
    }
    if (ShouldAbort(ap)) {
        ACT_TRACE(LOG_LEVEL_WARNING, MSG_ABORTED, "%d|", ACTION_BROWSER);
        return;
    }
    ACT_TRACE(LOG_LEVEL_TRACE, MSG_BROWSER, "%d|", providerLink ? 1 : 0);
    ReportHTTP(u"Open browser [%s]", url.c_str());
    auto* msg = new (std::nothrow) CC2AOpenBrowserMsg(bssid, url.c_str(), true, true);
    if (!msg) {
        ACT_TRACE(LOG_LEVEL_ERROR, MSG_NO_MESSAGE, "%d|", ACTION_BROWSER);
        return;
    }
    RaiseC2AMsg(msg);
}

void CHotspotHandling::CheckDisclaimer(SAPInfo* ap) {
    if (!ap) {
        ACT_TRACE(LOG_LEVEL_ERROR, MSG_NO_AP, "%d|", ACTION_DISCLAIMER);
        return;
    }
    // Every scan merge sets the preferred and profile marks, the name and the
    // encryption, and a new BSSID of the network or the server's topology
    // results the portal and category fields, under the knowledge base's
    // lock from their own threads: what is decided here is copied under it.
    bool category = false, gate = false, preferred = false, profile = false, encrypted = false, premium = false;
    bool ownProfileOnly = false;
    eDiscalimerData confirmation = DISCLAIMER_NO_ANSWER;
    std::string name;
    {
        CAPInfoMapLocker hold;
        const SAPRuntimeParams& runtime = ap->m_runtime;
        category = ap->IsCategorySpot();
        gate = ap->IsHotspotGate();
        preferred = runtime.GetIsPrefered();
        profile = runtime.GetHaveProfile();
        encrypted = ap->m_topology.IsEncrypted();
        premium = ap->IsPremiumSpot();
        // A profile that this connection wrote itself (it goes again when the
        // network has no internet), and the preferred mark the verification
        // gives a good network, do not make the network one the user knows.
        ownProfileOnly = runtime.GetRemoveProfileOnNoInternet();
        confirmation = runtime.GetConfirmation();
        name = ap->m_topology.GetCNRSSID().GetAsStdString();
    }
    const bool userKnows = (preferred || profile) && !ownProfileOnly;
    if (category || gate || userKnows || encrypted || premium) {
        ACT_TRACE(LOG_LEVEL_TRACE, MSG_KNOWN_NETWORK, "%d|%d|%d|%d|%d|%d|", category ? 1 : 0, gate ? 1 : 0,
                  preferred ? 1 : 0, profile ? 1 : 0, encrypted ? 1 : 0, premium ? 1 : 0);
        NoDisclaimer(ap, NO_DISCLAIMER_KNOWN_NETWORK);
        return;
    }
    if (confirmation == DISCLAIMER_ACCEPTED) {
        NoDisclaimer(ap, NO_DISCLAIMER_CONFIRMED);
        return;
    }
    if (!CClientPrefs::GetDefDisplayDisclaimer()) {
        NoDisclaimer(ap, NO_DISCLAIMER_DEFAULT_OFF);
        return;
    }
    if (static_cast<DWORD>(CMachineProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH)) ==
        DISCLAIMER_NOT_REQUIRED) {
        NoDisclaimer(ap, NO_DISCLAIMER_NOT_REQUIRED);
        return;
    }
    if (ShouldAbort(ap)) {
        ACT_TRACE(LOG_LEVEL_WARNING, MSG_ABORTED, "%d|", ACTION_DISCLAIMER);
        return;
    }
    const std::string ssid = CHttpHandler::ReportSsid(name);
    CRuntimeDatabase& runDb = CRuntimeDatabase::GetInstance();
    // Once per SSID in this run, except while the confirmation is 1: then
    // on every pass that reaches here.
    if (confirmation != DISCLAIMER_DECLINED && runDb.IsNoNeedToShowDisclaimer(ssid)) {
        NoDisclaimer(ap, NO_DISCLAIMER_SHOWN_BEFORE);
        return;
    }
    runDb.SetNoNeedToShowDisclaimer(ssid);
    ACT_TRACE(LOG_LEVEL_TRACE, MSG_DISCLAIMER_SHOWN, "%s|", ssid.c_str());
    ReportHTTP(u"Show Disclaimer");
    auto* msg = new (std::nothrow) CC2ADisclaimerMsg(ssid, BssidText(ap));
    if (!msg) {
        ACT_TRACE(LOG_LEVEL_ERROR, MSG_NO_MESSAGE, "%d|", ACTION_DISCLAIMER);
        return;
    }
    RaiseC2AMsg(msg);
}
