// The process-wide record of the engine's run-time settings and state: the
// user's connection preferences (kept in the machine hive), the network
// profile and measurement parameters from the service, the status of the
// driver, the last login and the last roam, and the small requests the
// engine leaves for its clients.
//
// Several threads read what one thread writes (the engine, the engine core's
// request threads, the adapter base), so each number and flag is an atomic of
// its own and the texts share one small lock; text getters return copies.
// The profile and the measurement parameters are published as snapshots
// that stay valid for the rest of the process, so the pointers their getters
// return never see a half-written value.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include "ApEnums.h"
#include "CC2APremiumNotificationMsg.h"
#include "CMeasurementParams.h"
#include "CNetProf.h"
#include "CZuvoString.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class CCoreInit;

class RECORDSTORE_API CRuntimeDatabase {
public:
    // The password-retrieval user name: at most 63 characters and a terminator.
    static constexpr unsigned REQ_PASS_USER_NAME_BYTES = 64;

    static CRuntimeDatabase& GetInstance();

    // Stores the block's measurement parameters (unchecked) and network
    // profile (without warnings).
    bool Config(const CCoreInit& init);
    void SetMeasurementParams(const CMeasurementParams& params, bool check);
    const CMeasurementParams* GetMeasurementParams() const { return m_measurementParams.load(); }
    // Traces (with warn) the fields that differ from the core values, keeps
    // a scan frequency of 0 (traced), raises a topology frequency below 180 s.
    void SetNetworkProfile(const CNetProf& profile, bool warn);
    const CNetProf* GetNetworkProfile() const { return m_networkProfile.load(); }

    // The fifteen connection preferences from the machine hive: each absent
    // value is written with its default first; a flag is true only for 1.
    void LoadPrefSetting();
    // Writes the fifteen current values.
    void SetPrefSetting();

    WORD GetDriverStatus() const { return m_driverStatus; }
    void SetDriverStatus(const WORD& value) { m_driverStatus = value; }
    LONG GetDriverStatusExt() const { return m_driverStatusExt; }
    void SetDriverStatusExt(const LONG& value) { m_driverStatusExt = value; }
    bool IsSCMLoginFlag() const { return m_scmLogin; }
    void SetSCMLoginFlag(const bool& value) { m_scmLogin = value; }
    ELogReportType GetLogErrorReportRequest() const { return static_cast<ELogReportType>(m_logReportRequests.load()); }
    // Adds the bits; nothing here clears them.
    void SetLogErrorReportRequest(const ELogReportType& bits) { m_logReportRequests |= bits; }
    NStatusDefs::LAST_ROAM_REASON GetLastRoamReason() const { return m_lastRoamReason; }
    void SetLastRoamReason(const NStatusDefs::LAST_ROAM_REASON& value) { m_lastRoamReason = value; }
    DWORD GetLastRoamTime() const { return m_lastRoamTime; }
    void SetLastRoamTime(const DWORD& value) { m_lastRoamTime = value; }
    bool GetIsToolBarInstalled() const { return m_toolBarInstalled; }
    void SetIsToolBarInstalled(const bool& value) { m_toolBarInstalled = value; }
    bool GetIgnoreOtherWifiManager() const { return m_ignoreOtherWifiManager; }
    void SetIgnoreOtherWifiManager(const bool& value) { m_ignoreOtherWifiManager = value; }
    bool IsLanConnected() const { return m_lanConnected; }
    void SetLanConnected(const bool& value) { m_lanConnected = value; }
    // The calling thread's copy of the name, valid until its next call.
    const char* GetReqPassUserName() const;
    // A name longer than 63 characters, or with a character outside 8 bits,
    // is refused (traced) and the stored name kept.
    void SetReqPassUserName(const WCHAR* const& name);
    std::string GetOtherWifiManager() const;
    void SetOtherWifiManager(const std::string& value);
    bool GetTechWinOpened() const { return m_techWinOpened; }
    void SetTechWinOpened(const bool& value) { m_techWinOpened = value; }
    WORD GetLoginStatus() const { return m_loginStatus; }
    void SetLoginStatus(const WORD& value) { m_loginStatus = value; }
    WORD GetRetPassStatus() const { return m_retPassStatus; }
    void SetRetPassStatus(const WORD& value) { m_retPassStatus = value; }
    std::string GetAutoLoginBssid() const;
    void SetAutoLoginBssid(const std::string& value);
    LONG GetAutoLoginType() const { return m_autoLoginType; }
    void SetAutoLoginType(const LONG& value) { m_autoLoginType = value; }
    std::string GetOpenBrowserUrl() const;
    void SetOpenBrowserUrl(const std::string& value);
    bool GetOpenBrowserForce() const { return m_openBrowserForce; }
    void SetOpenBrowserForce(const bool& value) { m_openBrowserForce = value; }
    bool GetOpenBrowserCaptive() const { return m_openBrowserCaptive; }
    void SetOpenBrowserCaptive(const bool& value) { m_openBrowserCaptive = value; }
    std::string GetOpenBrowserMac() const;
    void SetOpenBrowserMac(const std::string& value);

    bool GetAutoOther() const { return m_autoOther; }
    void SetAutoOther(bool value) { m_autoOther = value; }
    bool GetAutoAccept() const { return m_autoAccept; }
    void SetAutoAccept(bool value) { m_autoAccept = value; }
    bool GetAutoCredentials() const { return m_autoCredentials; }
    void SetAutoCredentials(bool value) { m_autoCredentials = value; }
    bool GetDetectAccept() const { return m_detectAccept; }
    void SetDetectAccept(bool value) { m_detectAccept = value; }
    bool GetDetectCredentials() const { return m_detectCredentials; }
    void SetDetectCredentials(bool value) { m_detectCredentials = value; }
    bool GetStoreCredentials() const { return m_storeCredentials; }
    void SetStoreCredentials(bool value) { m_storeCredentials = value; }
    // Time-outs in seconds. A stored time-out is taken from 1 to 999
    // seconds, the options dialog's range; one outside it reads as its
    // default.
    static constexpr LONG MIN_PREF_TIMEOUT = 1;
    static constexpr LONG MAX_PREF_TIMEOUT = 999;
    static bool IsPrefTimeoutInRange(LONG seconds) {
        return seconds >= MIN_PREF_TIMEOUT && seconds <= MAX_PREF_TIMEOUT;
    }
    LONG GetManualConnectTimeout() const { return m_manualConnectTimeout; }
    void SetManualConnectTimeout(LONG value) { m_manualConnectTimeout = value; }
    LONG GetManualObtainTimeout() const { return m_manualObtainTimeout; }
    void SetManualObtainTimeout(LONG value) { m_manualObtainTimeout = value; }
    LONG GetAutoConnectTimeout() const { return m_autoConnectTimeout; }
    void SetAutoConnectTimeout(LONG value) { m_autoConnectTimeout = value; }
    LONG GetAutoObtainTimeout() const { return m_autoObtainTimeout; }
    void SetAutoObtainTimeout(LONG value) { m_autoObtainTimeout = value; }
    LONG GetDisconnectTimeout() const { return m_disconnectTimeout; }
    void SetDisconnectTimeout(LONG value) { m_disconnectTimeout = value; }
    LONG GetAutoHttpDetectFirstTimeout() const { return m_autoHttpDetectFirstTimeout; }
    void SetAutoHttpDetectFirstTimeout(LONG value) { m_autoHttpDetectFirstTimeout = value; }
    LONG GetAutoHttpDetectTimeout() const { return m_autoHttpDetectTimeout; }
    void SetAutoHttpDetectTimeout(LONG value) { m_autoHttpDetectTimeout = value; }
    LONG GetManualHttpDetectTimeout() const { return m_manualHttpDetectTimeout; }
    void SetManualHttpDetectTimeout(LONG value) { m_manualHttpDetectTimeout = value; }
    LONG GetHttpDelayTimeout() const { return m_httpDelayTimeout; }
    void SetHttpDelayTimeout(LONG value) { m_httpDelayTimeout = value; }

    std::string GetConfirmationSSID() const;
    void SetConfirmationSSID(const std::string& value);
    std::string GetConfirmationMac() const;
    void SetConfirmationMac(const std::string& value);
    // The networks whose disclaimer is not shown again (memory only).
    bool IsNoNeedToShowDisclaimer(const std::string& name) const;
    void SetNoNeedToShowDisclaimer(const std::string& name);
    CZuvoString GetPremiumSSID() const;
    void SetPremiumSSID(const CZuvoString& value);
    ePremiumNotificationType GetPremiumNotifType() const { return m_premiumNotifType; }
    void SetPremiumNotifType(const ePremiumNotificationType& value) { m_premiumNotifType = value; }

    CRuntimeDatabase(const CRuntimeDatabase&) = delete;
    CRuntimeDatabase& operator=(const CRuntimeDatabase&) = delete;

private:
    CRuntimeDatabase();
    std::string CopyText(const std::string& field) const;
    void SetText(std::string& field, const std::string& value);

    std::atomic<WORD> m_driverStatus{0};
    std::atomic<LONG> m_driverStatusExt{0};
    std::atomic<bool> m_scmLogin{false};
    std::atomic<WORD> m_logReportRequests{0};
    std::atomic<NStatusDefs::LAST_ROAM_REASON> m_lastRoamReason{NStatusDefs::LAST_ROAM_NONE};
    std::atomic<DWORD> m_lastRoamTime;
    std::atomic<bool> m_toolBarInstalled{false};
    std::atomic<bool> m_ignoreOtherWifiManager{false};
    std::atomic<bool> m_lanConnected{false};
    char m_reqPassUserName[REQ_PASS_USER_NAME_BYTES] = {};
    std::string m_otherWifiManager;
    std::atomic<const CMeasurementParams*> m_measurementParams;
    std::atomic<const CNetProf*> m_networkProfile;
    std::atomic<bool> m_techWinOpened{false};
    std::atomic<WORD> m_loginStatus{1};
    std::atomic<WORD> m_retPassStatus{1};
    std::string m_autoLoginBssid;
    std::atomic<LONG> m_autoLoginType{0};
    std::string m_openBrowserUrl;
    std::atomic<bool> m_openBrowserForce{false};
    std::atomic<bool> m_openBrowserCaptive{false};
    std::string m_openBrowserMac;
    std::atomic<bool> m_autoOther{false};
    std::atomic<bool> m_autoAccept{true};
    std::atomic<bool> m_autoCredentials{false};
    std::atomic<bool> m_detectAccept{true};
    std::atomic<bool> m_detectCredentials{true};
    std::atomic<bool> m_storeCredentials{false};
    std::atomic<LONG> m_manualConnectTimeout{30};
    std::atomic<LONG> m_manualObtainTimeout{90};
    std::atomic<LONG> m_autoConnectTimeout{5};
    std::atomic<LONG> m_autoObtainTimeout{30};
    std::atomic<LONG> m_disconnectTimeout{10};
    std::atomic<LONG> m_autoHttpDetectFirstTimeout{20};
    std::atomic<LONG> m_autoHttpDetectTimeout{60};
    std::atomic<LONG> m_manualHttpDetectTimeout{120};
    std::atomic<LONG> m_httpDelayTimeout{5};
    std::string m_confirmationSsid;
    std::string m_confirmationMac;
    std::set<std::string> m_noDisclaimer;
    CZuvoString m_premiumSsid;
    std::atomic<ePremiumNotificationType> m_premiumNotifType{static_cast<ePremiumNotificationType>(0)};

    // Guards every text field, the disclaimer set and the snapshot lists.
    mutable std::mutex m_textLock;
    // Every profile and parameter set ever published, oldest first; a few
    // per run (start-up and each server profile), kept so that a pointer
    // handed out stays valid.
    std::deque<CMeasurementParams> m_measurementSnapshots;
    std::deque<CNetProf> m_profileSnapshots;
};
