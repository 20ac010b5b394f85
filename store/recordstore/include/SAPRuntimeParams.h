// The in-memory part of an access point's record: connection state, signal
// history, roaming marks, portal and WISPr state, provider and dialog flags.
// Owns its strings; copies are deep; nothing is locked (the record's owner
// locks), except that the connection and roaming marks that several engine
// threads share (SSharedField) are read and written whole.
#pragma once

#include <atomic>
#include <string>

#include "ApEnums.h"
#include "CEncKey.h"
#include "RecordStoreApi.h"
#include "WiFiEnums.h"
#include "platform/WinTypes.h"

// The two fields the access-point database updates for every record on every
// scan: how many scans in a row missed the access point, and whether the
// latest scan reported it.
struct SAPAgingState {
    BYTE aging = 0;
    bool seenInLastScan = false;
};

// Where a record keeps its SAPAgingState: in the record itself, or, while the
// record is in the access-point database's map, in the database's compact
// array, so that the per-scan walk reads a few bytes per record instead of
// one scattered cache line of every multi-kilobyte record. A copy is a plain
// value again (its own storage, holding the source's current values);
// assigning writes the values wherever the destination keeps them.
class RECORDSTORE_API SAPAgingField {
public:
    SAPAgingField() = default;
    SAPAgingField(const SAPAgingField& other) : m_own(other.Get()) {}
    SAPAgingField& operator=(const SAPAgingField& other) {
        Get() = other.Get();
        return *this;
    }
    SAPAgingState& Get() { return m_shared ? *m_shared : m_own; }
    const SAPAgingState& Get() const { return m_shared ? *m_shared : m_own; }
    // Moves the current values to the given storage (null: back into the
    // record). Only the database that owns the record calls this, under its
    // lock, and the storage outlives the record's stay there.
    void MoveTo(SAPAgingState* storage) {
        const SAPAgingState current = Get();
        m_shared = storage;
        Get() = current;
    }

private:
    SAPAgingState m_own;
    SAPAgingState* m_shared = nullptr;
};

// Attempts and successes of one connection phase.
// A field of the record that several engine threads read and write without
// the database's lock (the connection manager, the detectors, the HTTP
// handler and the resume path): each read and write is whole. Copies take
// the current value, as a plain field's would.
template <typename T>
class SSharedField {
public:
    SSharedField(T value = T()) : m_value(value) {}
    SSharedField(const SSharedField& other) : m_value(other.Load()) {}
    SSharedField& operator=(const SSharedField& other) {
        m_value.store(other.Load(), std::memory_order_relaxed);
        return *this;
    }
    SSharedField& operator=(T value) {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator T() const { return Load(); }
    T Load() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<T> m_value;
};

struct RECORDSTORE_API SAPFiStatistics {
    DWORD m_attempts = 0;
    DWORD m_successes = 0;
};

class RECORDSTORE_API SAPRuntimeParams {
public:
    enum eWisprError : int32_t {
        WISPR_ERROR_NONE = 0,
        WISPR_ERROR_LOGIN = 1,  // a provider's WISPr login failed or had no credentials to try
    };

    SAPRuntimeParams() = default;

    BYTE GetAging() const { return m_agingState.Get().aging; }
    void SetAging(const BYTE& value) { m_agingState.Get().aging = value; }
    bool GetSeenInLastScan() const { return m_agingState.Get().seenInLastScan; }
    void SetSeenInLastScan(const bool& value) { m_agingState.Get().seenInLastScan = value; }
    // For the database that owns the record (see SAPAgingField).
    SAPAgingField& AgingField() { return m_agingState; }
    bool GetIsSelected() const { return m_selected; }
    void SetIsSelected(const bool& value) { m_selected = value; }
    // A secret: never traced.
    const CEncKey& GetPassKey() const { return m_passKey; }
    void SetPassKey(const CEncKey& value) { m_passKey = value; }
    LONG GetLastRSSIMeasure() const { return m_lastRssi; }
    void SetLastRSSIMeasure(const LONG& value) { m_lastRssi = value; }
    DWORD GetNumOfSameRSSI() const { return m_sameRssiCount; }
    void SetNumOfSameRSSI(const DWORD& value) { m_sameRssiCount = value; }
    SHORT GetAccessabilityToReport() const { return m_accessibilityToReport; }
    void SetAccessabilityToReport(const SHORT& value) { m_accessibilityToReport = value; }
    bool GetRoamConnectTrialFlag() const { return m_roamConnectTrial; }
    void SetRoamConnectTrialFlag(const bool& value) { m_roamConnectTrial = value; }
    SHORT GetUpdatedSystemQuality() const { return m_updatedSystemQuality; }
    void SetUpdatedSystemQuality(const SHORT& value) { m_updatedSystemQuality = value; }
    WORD GetF1Status() const { return m_f1Status; }
    void SetF1Status(const WORD& value) { m_f1Status = value; }
    WORD GetF3Status() const { return m_f3Status; }
    void SetF3Status(const WORD& value) { m_f3Status = value; }
    bool GetGotF3DHCP() const { return m_gotF3Dhcp; }
    void SetGotF3DHCP(const bool& value) { m_gotF3Dhcp = value; }
    DWORD GetOptimizeFavoriteNumOfTrials() const { return m_optimizeFavoriteTrials; }
    void SetOptimizeFavoriteNumOfTrials(const DWORD& value) { m_optimizeFavoriteTrials = value; }
    const SAPFiStatistics& GetF1Stats() const { return m_f1Stats; }
    void SetF1Stats(const SAPFiStatistics& value) { m_f1Stats = value; }
    const SAPFiStatistics& GetF3Stats() const { return m_f3Stats; }
    void SetF3Stats(const SAPFiStatistics& value) { m_f3Stats = value; }
    EAuthMode GetAuthMode() const { return m_authMode; }
    void SetAuthMode(const EAuthMode& value) { m_authMode = value; }
    bool GetIsPrefered() const { return m_preferred; }
    void SetIsPrefered(const bool& value) { m_preferred = value; }
    bool GetHaveProfile() const { return m_haveProfile; }
    void SetHaveProfile(const bool& value) { m_haveProfile = value; }
    bool GetIsBrowserOpen() const { return m_browserOpen; }
    void SetIsBrowserOpen(const bool& value) { m_browserOpen = value; }
    bool GetIsCPBrowserOpen() const { return m_cpBrowserOpen; }
    void SetIsCPBrowserOpen(const bool& value) { m_cpBrowserOpen = value; }
    EAPCaptiveType GetCaptiveType() const { return m_captiveType; }
    void SetCaptiveType(const EAPCaptiveType& value) { m_captiveType = value; }
    bool GetDialogOpen() const { return m_dialogOpen; }
    void SetDialogOpen(const bool& value) { m_dialogOpen = value; }
    bool GetDoNotShowDialog() const { return m_doNotShowDialog; }
    void SetDoNotShowDialog(const bool& value) { m_doNotShowDialog = value; }
    bool GetIsAutoConnect() const { return m_autoConnect; }
    void SetIsAutoConnect(const bool& value) { m_autoConnect = value; }
    DWORD GetRoamIndex() const { return m_roamIndex; }
    void SetRoamIndex(const DWORD& value) { m_roamIndex = value; }
    NStatusDefs::EAPConState GetAPConState() const { return m_conState; }
    void SetAPConState(const NStatusDefs::EAPConState& value) { m_conState = value; }
    bool GetInWhiteList() const { return m_inWhiteList; }
    void SetInWhiteList(const bool& value) { m_inWhiteList = value; }
    // True exactly when the provider name is not empty.
    bool IsPremiumSpot() const { return m_premiumSpot; }
    void GetProvider(std::u16string& out) const { out = m_provider; }
    // Also sets the premium-spot flag: true for a name, false for none.
    void SetProvider(const std::u16string& name);
    EAPCredentialsStatus GetPremiumCredentialsStatus() const { return m_premiumCredentialsStatus; }
    void SetPremiumCredentialsStatus(const EAPCredentialsStatus& value) { m_premiumCredentialsStatus = value; }
    eWisprError GetWisprError() const { return m_wisprError; }
    void SetWisprError(const eWisprError& value) { m_wisprError = value; }
    bool GetWISPrLogin() const { return m_wisprLogin; }
    void SetWISPrLogin(const bool& value) { m_wisprLogin = value; }
    eDiscalimerData GetConfirmation() const { return m_confirmation; }
    void SetConfirmation(const eDiscalimerData& value) { m_confirmation = value; }
    bool GetRemoveProfileOnNoInternet() const { return m_removeProfileOnNoInternet; }
    void SetRemoveProfileOnNoInternet(const bool& value) { m_removeProfileOnNoInternet = value; }
    // The WISPr texts of the last login in the captive-portal client's order:
    // its first text, location name, login URL, abort-login URL, logoff URL;
    // then its flag.
    void SetWISPrData(const std::string& first, const std::string& location, const std::string& loginUrl,
                      const std::string& abortLoginUrl, const std::string& logoffUrl, const bool& flag);
    void GetWISPrData(std::string& first, std::string& location, std::string& loginUrl, std::string& abortLoginUrl,
                      std::string& logoffUrl, bool& flag) const;
    std::string GetLogoffURL() const { return m_wisprLogoffUrl; }
    void SetRedirectData(const std::u16string& first, const std::u16string& second);
    void GetRedirectData(std::u16string& first, std::u16string& second) const;
    bool GetConnectedToStatus() const { return m_connectedTo; }
    void SetConnectedToStatus(const bool& value) { m_connectedTo = value; }

private:
    // What every scan merge and auto-connect list build reads or writes comes
    // first, so that it shares the record's first cache lines with the
    // topology fields.
    SAPAgingField m_agingState;
    LONG m_lastRssi = 0;
    DWORD m_sameRssiCount = 0;
    SHORT m_accessibilityToReport = 0;
    SHORT m_updatedSystemQuality = 0;
    EAuthMode m_authMode = AUTH_MODE_OPEN;
    EAPCaptiveType m_captiveType = AP_CAPTIVE_NONE;
    // The scan merge writes the two marks under the database's lock, the
    // HTTP handler thread sets the preferred mark and reads both for its
    // disclaimer; the user's answer to that disclaimer arrives on the
    // connection manager's thread.
    SSharedField<eDiscalimerData> m_confirmation{DISCLAIMER_NO_ANSWER};
    SSharedField<bool> m_preferred{false};
    SSharedField<bool> m_haveProfile{false};
    bool m_autoConnect = false;
    bool m_premiumSpot = false;
    bool m_inWhiteList = false;
    std::u16string m_provider;
    // The rest.
    bool m_selected = false;
    CEncKey m_passKey;
    SSharedField<bool> m_roamConnectTrial{false};
    SSharedField<WORD> m_f1Status{0};
    SSharedField<WORD> m_f3Status{0};
    bool m_gotF3Dhcp = false;
    SSharedField<DWORD> m_optimizeFavoriteTrials{0};
    SAPFiStatistics m_f1Stats;
    SAPFiStatistics m_f3Stats;
    bool m_browserOpen = false;
    bool m_cpBrowserOpen = false;
    bool m_dialogOpen = false;
    bool m_doNotShowDialog = false;
    DWORD m_roamIndex = 0;
    SSharedField<NStatusDefs::EAPConState> m_conState{NStatusDefs::AP_CON_IDLE};
    EAPCredentialsStatus m_premiumCredentialsStatus = AP_CREDENTIALS_NONE;
    eWisprError m_wisprError = WISPR_ERROR_NONE;
    bool m_wisprLogin = false;
    // Set by the connection on the connection manager's thread, cleared by
    // the HTTP handler thread, read by both.
    SSharedField<bool> m_removeProfileOnNoInternet{false};
    std::string m_wisprFirst;
    std::string m_wisprLocation;
    std::string m_wisprLoginUrl;
    std::string m_wisprAbortLoginUrl;
    std::string m_wisprLogoffUrl;
    bool m_wisprFlag = false;
    std::u16string m_redirectFirst;
    std::u16string m_redirectSecond;
    SSharedField<bool> m_connectedTo{false};
};
