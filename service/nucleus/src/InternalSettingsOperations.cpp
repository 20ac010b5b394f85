// The internal operations with which the product's own programs manage what
// the engine keeps for the user: hotspot and provider credentials, the
// operating system's Wi-Fi profiles, the connection preferences, the answers
// to the engine's questions and the technician window.
//
// Only internal sessions pass these operations (the check of every
// operation), so stored passwords reach only the product's own programs;
// passwords are never traced.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "CA2CDisclaimer.h"
#include "CA2CMsg.h"
#include "CAPDatabase.h"
#include "CAutoLoginData.h"
#include "CClientSessions.h"
#include "CC2AMsg.h"
#include "CDrvResource.h"
#include "CEncKey.h"
#include "CMacAddr.h"
#include "CProviderAutoLoginData.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "CZuvoEngInt.h"
#include "EngineCall.h"
#include "NucleusTrace.h"
#include "SAPInfo.h"
#include "WiFiScanRecords.h"
#include "ZuvoEngUtils.h"
#include "zuvoeng/ZuvoEngValues.h"

#define INTERNAL_TRACE(level, id, ...) \
    NUCLEUS_TRACE(::zuvo::zuvoeng::trace::FILE_INTERNAL_OPERATIONS, level, id, __VA_ARGS__)

namespace zuvo::zuvoeng {

namespace {

constexpr size_t kSettingsMaxSsidBytes = 32;
constexpr size_t kSettingsBssidChars = 12;

// The BSSID text's access point, read under the caller's CAPInfoMapLocker;
// traces 813 for a text that is not 12 characters and 810 for an unknown
// access point.
SAPInfo* KnownAp(const std::string& text) {
    if (text.size() != kSettingsBssidChars) {
        INTERNAL_TRACE(LOG_LEVEL_ERROR, trace::BSSID_NOT_12, "%s|%d|", text.c_str(),
                       static_cast<int>(kSettingsBssidChars));
        return nullptr;
    }
    CMacAddr mac;
    mac.FromStdString(text);
    SAPInfo* ap = CAPDatabase::GetInstance().GetAPByMacAddr(mac, true);
    if (!ap) INTERNAL_TRACE(LOG_LEVEL_ERROR, trace::NO_SUCH_AP, "%s|", text.c_str());
    return ap;
}

// A profile's network name; a name longer than a network name is refused
// (trace 809) rather than cut, which would act on another network.
bool ProfileSsid(const std::string& name, ::CSsid& ssid) {
    if (name.size() > kSettingsMaxSsidBytes) {
        INTERNAL_TRACE(LOG_LEVEL_ERROR, trace::NAME_TOO_LONG, "%s|%d|", name.c_str(),
                       static_cast<int>(kSettingsMaxSsidBytes));
        return false;
    }
    ssid.assign(name.data(), static_cast<unsigned>(name.size()));
    return true;
}

EEncType DriverEncryption(EENC_TYPE type) {
    const int n = static_cast<int>(type);
    return n >= 0 && n <= 4 ? static_cast<EEncType>(n) : ::ENC_TYPE_NONE;
}

EAuthMode DriverAuthentication(EAUTH_TYPE type) {
    switch (static_cast<int>(type)) {
    case 1: return AUTH_MODE_SHARED_KEY;
    case 2: return AUTH_MODE_WPA;
    case 3: return AUTH_MODE_WPA_PSK;
    case 4: return AUTH_MODE_RSNA;
    case 5: return AUTH_MODE_RSNA_PSK;
    default: return AUTH_MODE_OPEN;
    }
}

ERouterType DriverNetwork(ENETWORK_TYPE type) {
    switch (static_cast<int>(type)) {
    case 0: return ROUTER_TYPE_INFRASTRUCTURE;
    case 1: return ROUTER_TYPE_ADHOC;
    default: return ROUTER_TYPE_AUTO_UNKNOWN;
    }
}

}  // namespace

// ---- Credentials ----

bool CZuvoEngInt::IntSetAutoLoginCred(const CAutoLoginCred& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetAutoLoginCred", call.Started(), in.GetIntKey(), out, true)) return false;
    const std::u16string& provider = in.GetProvider();
    if (!provider.empty()) {
        SProviderAutoLoginElement element;
        element.SetValid(true);
        element.SetSet(true);
        element.SetProvider(provider);
        element.SetUser(in.GetUser());
        element.SetPassword(in.GetPassword());
        CProviderAutoLoginData::GetInstance().AddElement(element);
        CAPDatabase::SetProviderCredentialsStatus(provider, AP_CREDENTIALS_STORED);
        return true;
    }
    CAutoLoginData::GetInstance().SetCredentials(in.GetBssid(), in.GetUser(), in.GetPassword(), in.GetShared());
    return true;
}

bool CZuvoEngInt::IntGetAutoLoginCred(const CAutoLoginGetCred& in, CAutoLoginCred* out) {
    CCall call(*this);
    if (!Admit("IntGetAutoLoginCred", call.Started(), in.GetIntKey(), out, true)) return false;
    // The internal key is public: a stored password leaves the service only
    // for root and the machine root's owner. Other members learn the user
    // name and that a password is stored (the answer itself), not its text.
    const bool withPassword = CClientSessions::CallerReadsSecrets();
    const std::u16string& provider = in.GetProvider();
    if (!provider.empty()) {
        SProviderAutoLoginElement element;
        // Nothing stored (never, or removed): no credentials to answer.
        if (!CProviderAutoLoginData::GetInstance().GetData(provider, element) || !element.GetSet()) {
            out->SetUser("");
            out->SetPassword("");
            return false;
        }
        out->SetUser(element.GetUser());
        out->SetPassword(withPassword ? element.GetPassword() : std::string());
        return true;
    }
    // A lookup that adds nothing: asking about an unknown access point
    // leaves no empty element behind.
    SAutoLoginElement element;
    if (!CAutoLoginData::GetInstance().FindElement(in.GetBssid(), element)) element.SetShared(false);
    out->SetUser(element.GetUser());
    out->SetPassword(withPassword ? element.GetPassword() : std::string());
    out->SetShared(element.GetShared());
    return true;
}

bool CZuvoEngInt::IntRemoveAutoLoginCred(const CAutoLoginGetCred& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntRemoveAutoLoginCred", call.Started(), in.GetIntKey(), out, true)) return false;
    const std::u16string& provider = in.GetProvider();
    if (!provider.empty()) {
        CProviderAutoLoginData::GetInstance().DeleteCredentials(provider);
        CAPDatabase::SetProviderCredentialsStatus(provider, AP_CREDENTIALS_NONE);
        return true;
    }
    CAutoLoginData::GetInstance().DeleteCredentials(in.GetBssid());
    return true;
}

bool CZuvoEngInt::IntGetIsAutoLoginCredSet(const CBssid& in, CState* out) {
    CCall call(*this);
    if (!Admit("IntGetIsAutoLoginCredSet", call.Started(), in.GetIntKey(), out, true)) return false;
    out->SetState(CAutoLoginData::GetInstance().AreCredentialsSet(in.GetBssid()));
    return true;
}

bool CZuvoEngInt::IntSetAutoLoginCredDlgOpen(const CAutoLoginState& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetAutoLoginCredDlgOpen", call.Started(), in.GetIntKey(), out, true)) return false;
    CAPInfoMapLocker locker;
    SAPInfo* ap = KnownAp(in.GetBssid());
    if (!ap) return false;
    ap->SetCredentialsDialogStatus(in.GetState());
    return true;
}

bool CZuvoEngInt::IntSetAutoLoginCredDlgState(const CAutoLoginState& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetAutoLoginCredDlgState", call.Started(), in.GetIntKey(), out, true)) return false;
    CAPInfoMapLocker locker;
    SAPInfo* ap = KnownAp(in.GetBssid());
    if (!ap) return false;
    ap->m_runtime.SetDoNotShowDialog(in.GetState());
    return true;
}

bool CZuvoEngInt::IntGetAutoLoginMsg(const CIntKey& in, CAutoLoginMsg* out) {
    CCall call(*this);
    if (!Admit("IntGetAutoLoginMsg", call.Started(), in.GetIntKey(), out, true)) return false;
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    out->SetBssid(runtime.GetAutoLoginBssid());
    out->SetMsgType(static_cast<int32_t>(runtime.GetAutoLoginType()));
    return true;
}

// ---- Profiles ----

bool CZuvoEngInt::IntGetProfiles(const CIntKey& in, CSsidVec* out) {
    CCall call(*this);
    if (!Admit("IntGetProfiles", call.Started(), in.GetIntKey(), out, true)) return false;
    std::vector<SProfileName> profiles;
    CDrvResource::GetInstance().GetWindowsProfilesList(profiles);
    std::vector<std::string> names;
    for (const SProfileName& profile : profiles) {
        // The record is packed: its name is copied out to be read as wide
        // characters at their own alignment.
        WCHAR aligned[sizeof profile.m_name / sizeof(WCHAR)];
        std::memcpy(aligned, profile.m_name, sizeof aligned);
        aligned[std::size(aligned) - 1] = 0;
        const CZuvoString name(aligned);
        char* text = nullptr;
        const int length = name.ToAnsi(&text);
        if (length <= 0 || !text) continue;
        const std::string narrow(text);
        delete[] text;
        // A name with characters of no 8-bit code comes out empty: left out.
        if (narrow.empty() && profile.m_name[0] != 0) continue;
        names.push_back(narrow);
    }
    out->SetSsidVec(names);
    return true;
}

bool CZuvoEngInt::IntAddProfile(const CProfile& in, CStatus* out) {
    CCall call(*this);
    if (!Admit("IntAddProfile", call.Started(), in.GetIntKey(), out, true)) return false;
    ::CSsid ssid;
    if (!ProfileSsid(in.GetSsid(), ssid)) return false;
    CEncKey key;
    key = in.GetEncKey().c_str();
    const WORD status = CDrvResource::GetInstance().CreateProfile(ssid, key, DriverEncryption(in.GetEncType()),
                                                                  DriverAuthentication(in.GetAuthType()),
                                                                  DriverNetwork(in.GetNetworkType()));
    out->SetStatus(static_cast<int32_t>(status));
    return true;
}

bool CZuvoEngInt::IntRemoveProfiles(const CSsidVec& in, CStatus* out) {
    CCall call(*this);
    if (!Admit("IntRemoveProfiles", call.Started(), in.GetIntKey(), out, true)) return false;
    // Every name is checked before any profile is deleted, so that a refused
    // list changes nothing.
    std::vector<::CSsid> ssids;
    for (const std::string& name : in.GetSsidVec()) {
        ::CSsid ssid;
        if (!ProfileSsid(name, ssid)) return false;
        ssids.push_back(ssid);
    }
    WORD status = 0;
    for (const ::CSsid& ssid : ssids) {
        status = CDrvResource::GetInstance().DeleteProfile(ssid);
        if (status != 0) break;
    }
    out->SetStatus(static_cast<int32_t>(status));
    return true;
}

// ---- Preferences and lists ----

bool CZuvoEngInt::IntSetPreferences(const CPreferences& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetPreferences", call.Started(), in.GetIntKey(), out, true)) return false;
    // Every time-out is checked before anything is stored: one out of the
    // options dialog's range (a client other than the dialog may send any
    // number) is refused, and the engine's settings stay as they were.
    const int32_t timeouts[] = {
        in.GetManualConnectTimeout(),  in.GetManualObtainTimeout(),     in.GetAutoConnectTimeout(),
        in.GetAutoObtainTimeout(),     in.GetDisconnectTimeout(),       in.GetAutoHttpDetectFirstTimeout(),
        in.GetAutoHttpDetectTimeout(), in.GetManualHttpDetectTimeout(), in.GetHttpDelayTimeout(),
    };
    for (int32_t seconds : timeouts) {
        if (!CRuntimeDatabase::IsPrefTimeoutInRange(seconds)) {
            INTERNAL_TRACE(LOG_LEVEL_ERROR, trace::INPUT_REFUSED, "%s|", "IntSetPreferences");
            out->SetErrorCode(ERROR_CODE_INVALID_INPUT);
            return false;
        }
    }
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    runtime.SetAutoAccept(in.GetAutoAccept());
    runtime.SetAutoCredentials(in.GetAutoCredentials());
    runtime.SetAutoOther(in.GetAutoOther());
    runtime.SetDetectAccept(in.GetDetectAccept());
    runtime.SetDetectCredentials(in.GetDetectCredentials());
    runtime.SetStoreCredentials(in.GetStoreCredentials());
    runtime.SetManualConnectTimeout(in.GetManualConnectTimeout());
    runtime.SetManualObtainTimeout(in.GetManualObtainTimeout());
    runtime.SetAutoConnectTimeout(in.GetAutoConnectTimeout());
    runtime.SetAutoObtainTimeout(in.GetAutoObtainTimeout());
    runtime.SetDisconnectTimeout(in.GetDisconnectTimeout());
    runtime.SetAutoHttpDetectFirstTimeout(in.GetAutoHttpDetectFirstTimeout());
    runtime.SetAutoHttpDetectTimeout(in.GetAutoHttpDetectTimeout());
    runtime.SetManualHttpDetectTimeout(in.GetManualHttpDetectTimeout());
    runtime.SetHttpDelayTimeout(in.GetHttpDelayTimeout());
    runtime.SetPrefSetting();
    return true;
}

bool CZuvoEngInt::IntGetAutoConnectList(const CIntKey& in, CAutoConnectVec* out) {
    CCall call(*this);
    if (!Admit("IntGetAutoConnectList", call.Started(), in.GetIntKey(), out, true)) return false;
    std::vector<std::string> names;
    {
        // The list's access points are read before a scan merge may retire them.
        CAPInfoMapLocker locker;
        std::vector<SAPInfo*> list;
        CAPDatabase::GetInstance().GetAutoConnectList(&list);
        for (const SAPInfo* ap : list)
            if (ap) names.push_back(ap->m_topology.GetCNRSSID().GetAsStdString());
    }
    out->SetAutoConnectVec(names);
    return true;
}

// ---- The engine's questions and browser requests ----

bool CZuvoEngInt::IntGetConfirmationData(const CIntKey& in, CApData* out) {
    CCall call(*this);
    if (!Admit("IntGetConfirmationData", call.Started(), in.GetIntKey(), out, true)) return false;
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    out->SetMac(runtime.GetConfirmationMac());
    out->SetSsid(runtime.GetConfirmationSSID());
    return true;
}

bool CZuvoEngInt::IntSetConfirmationData(const CConfirmationData& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetConfirmationData", call.Started(), in.GetIntKey(), out, true)) return false;
    // Another length than 12 leaves the address zero.
    CMacAddr mac;
    if (in.GetMac().size() == kSettingsBssidChars) mac.FromStdString(in.GetMac());
    auto* payload = new (std::nothrow) CA2CDisclaimer(mac, in.GetData(), in.GetDisconnect());
    // Once posted the payload is the GUI Core API's, which deletes it.
    if (payload && utils::NotifyCore(A2C_DisclaimerReq, payload)) return true;
    INTERNAL_TRACE(LOG_LEVEL_ERROR, trace::NOT_POSTED, "%d|%d|", static_cast<int>(A2C_DisclaimerReq), 1);
    delete payload;
    return false;
}

bool CZuvoEngInt::IntGetOpenBrowserInfo(const CIntKey& in, COpenBrowserInfo* out) {
    CCall call(*this);
    if (!Admit("IntGetOpenBrowserInfo", call.Started(), in.GetIntKey(), out, true)) return false;
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    out->SetUrl(runtime.GetOpenBrowserUrl());
    out->SetForce(runtime.GetOpenBrowserForce());
    out->SetCaptive(runtime.GetOpenBrowserCaptive());
    out->SetBssid(runtime.GetOpenBrowserMac());
    return true;
}

bool CZuvoEngInt::IntSetBrowserOpen(const CBrowserOpen& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetBrowserOpen", call.Started(), in.GetIntKey(), out, true)) return false;
    CAPInfoMapLocker locker;
    SAPInfo* ap = KnownAp(in.GetBssid());
    if (!ap) return false;
    if (in.GetCaptive()) CAPDatabase::GetInstance().SetIsCPBrowserOpen(ap, true);
    else CAPDatabase::GetInstance().SetIsBrowserOpen(ap, true);
    return true;
}

bool CZuvoEngInt::IntGetPremiumNotifData(const CIntKey& in, CPremiumNotificationData* out) {
    CCall call(*this);
    if (!Admit("IntGetPremiumNotifData", call.Started(), in.GetIntKey(), out, true)) return false;
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    switch (static_cast<int>(runtime.GetPremiumNotifType())) {
    case 0: out->SetType(PREMIUM_NOTIFICATION_PREMIUM_AVAIL); break;
    case 1: out->SetType(PREMIUM_NOTIFICATION_PREMIUM_CONFIRM); break;
    default: return false;
    }
    out->SetSsid(std::u16string(runtime.GetPremiumSSID().c_str()));
    return true;
}

// ---- Technician window and toolbar ----

bool CZuvoEngInt::IntSetTechWinState(const CState& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetTechWinState", call.Started(), in.GetIntKey(), out, true)) return false;
    CRuntimeDatabase::GetInstance().SetTechWinOpened(in.GetState());
    if (!in.GetState()) CTechWinDatabase::GetInstance().ClearBaseReportList();
    return true;
}

bool CZuvoEngInt::IntGetTechWinReport(const CIntKey& in, CTechWinReport* out) {
    CCall call(*this);
    if (!Admit("IntGetTechWinReport", call.Started(), in.GetIntKey(), out, true)) return false;
    // The store hands its list over under its lock: each report reaches one caller.
    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    return utils::CreateTechWinReport(std::move(reports), out);
}

bool CZuvoEngInt::IntSetIsToolbarInstalled(const CState& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetIsToolbarInstalled", call.Started(), in.GetIntKey(), out, true)) return false;
    CRuntimeDatabase::GetInstance().SetIsToolBarInstalled(in.GetState());
    return true;
}

}  // namespace zuvo::zuvoeng
