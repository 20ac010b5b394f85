// The desktop application's model of the engine and of the community: the
// engine's state flags as its notifications deliver them, the community
// session's state, a few ids and texts, and the two lists of counted records
// the windows show (the access points around and the community users near
// the user). One per process (GetInstance).
//
// Threads: the engine notifications' relay writes the model on the SDK
// callback threads while the GUI thread reads it. Flags and numbers are
// atomics; texts, the server address, the connected access point and both
// lists are read and written under the model's lock (a text or a counted
// reference is not one machine word, and a torn copy would corrupt it).
// The access-point rebuilds also update the fields of records already
// listed in place (provider, network key, network name, the owner's texts),
// so a reader or writer of a record's fields holds the model (Hold) while it
// touches them; a record that has left the list is no longer written.
//
// Lock order: the model's lock, then the access-point owners store's
// (CAPsMan::Hold), then the community manager's request lock. A thread that
// holds a later one never takes an earlier one.
#pragma once

#include <atomic>
#include <vector>
#include <string>

#include "CIPAddr.h"
#include "CMacAddr.h"
#include "CRefCountPtr.h"
#include "CZuvoString.h"
#include "ConductorApi.h"
#include "SGuiAPInfo.h"
#include "SGuiUserInfo.h"
#include "platform/WinTypes.h"

class CString;
class ILock;
class CUsersDataLocationInfo;
namespace zuvo::zuvoeng {
class CApInfoExt;
class CApInfoExtVec;
}  // namespace zuvo::zuvoeng

class CONDUCTOR_API CConductorDatabase {
public:
    static CConductorDatabase& GetInstance();
    CConductorDatabase();
    ~CConductorDatabase();
    CConductorDatabase(const CConductorDatabase&) = delete;
    CConductorDatabase& operator=(const CConductorDatabase&) = delete;

    // A hold of the model's lock for the life of the holder. The lock is
    // recursive: the model's own operations may be called while it is held.
    class CONDUCTOR_API CHold {
    public:
        explicit CHold(ILock* lock);
        CHold(CHold&& other) noexcept;
        ~CHold();
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;
        CHold& operator=(CHold&&) = delete;

    private:
        ILock* m_lock;
    };
    // Holds the model for a reader or writer of the records' fields (see
    // the lock order above); the rebuilds wait until it is let go.
    [[nodiscard]] CHold Hold() const;

    bool IsWifiHelpMode() const { return m_wifiHelpMode; }
    void SetWifiHelpMode(const bool& value) { m_wifiHelpMode = value; }
    bool GetNoInternetTimerFlag() const { return m_noInternetTimerFlag; }
    void SetNoInternetTimerFlag(const bool& value) { m_noInternetTimerFlag = value; }
    // Degrees; the setter is given thousandths of them.
    float GetMaxDist() const { return m_maxDist; }
    void SetMaxDist(const float& value);
    WORD GetIsRegSuccess() const { return m_regResult; }
    void SetIsRegSuccess(const WORD& value) { m_regResult = value; }
    double GetMyLat() const { return m_myLat; }
    void SetMyLat(const double& value) { m_myLat = value; }
    double GetMyLong() const { return m_myLong; }
    void SetMyLong(const double& value) { m_myLong = value; }
    bool GetIsInternet() const { return m_internet; }
    void SetIsInternet(const bool& value) { m_internet = value; }
    bool GetIsHotspotGate() const { return m_hotspotGate; }
    void SetIsHotspotGate(const bool& value) { m_hotspotGate = value; }
    bool IsManualMode() const { return m_manualMode; }
    void SetManualMode(const bool& value) { m_manualMode = value; }
    bool IsDisconnectedMode() const { return m_disconnectedMode; }
    void SetDisconnectedMode(const bool& value) { m_disconnectedMode = value; }
    bool IsIdleMode() const { return m_idleMode; }
    void SetIdleMode(const bool& value) { m_idleMode = value; }
    bool IsCAPConnected() const { return m_capConnected; }
    void SetCAPConnected(const bool& value) { m_capConnected = value; }
    bool IsAdapterEnabled() const { return m_adapterEnabled; }
    void SetAdapterEnabled(const bool& value) { m_adapterEnabled = value; }
    bool IsOtherWifiManager() const { return m_otherWifiManager; }
    void SetOtherWifiManager(const bool& value) { m_otherWifiManager = value; }
    bool IsWiFiServiceStarted() const { return m_wifiServiceStarted; }
    void SetWiFiServiceStarted(const bool& value) { m_wifiServiceStarted = value; }
    bool IsDHCPServiceStarted() const { return m_dhcpServiceStarted; }
    void SetDHCPServiceStarted(const bool& value) { m_dhcpServiceStarted = value; }
    bool IsLanConnected() const { return m_lanConnected; }
    void SetLanConnected(const bool& value) { m_lanConnected = value; }
    bool IsWiFiServiceEnabled() const { return m_wifiServiceEnabled; }
    void SetWiFiServiceEnabled(const bool& value) { m_wifiServiceEnabled = value; }
    CZuvoString GetOtherWifiManagerDesc() const;
    void SetOtherWifiManagerDesc(const CZuvoString& value);
    LONG GetBandwidth() const { return m_bandwidth; }
    void SetBandwidth(LONG value) { m_bandwidth = value; }
    LONG GetLatestPartitionSize() const { return m_latestPartitionSize; }
    void SetLatestPartitionSize(LONG value) { m_latestPartitionSize = value; }
    CIPAddr GetAppSrvIPAddr() const;
    void SetAppSrvIPAddr(const CIPAddr& value);
    DWORD GetAppSrvPort() const { return m_appSrvPort; }
    void SetAppSrvPort(DWORD value) { m_appSrvPort = value; }
    DWORD GetClientId() const { return m_clientId; }
    void SetClientId(DWORD value) { m_clientId = value; }
    DWORD GetSessionId() const { return m_sessionId; }
    void SetSessionId(DWORD value) { m_sessionId = value; }
    CZuvoString GetLastUserName() const;
    void SetLastUserName(const CZuvoString& value);
    // ECLIENT_VERSION_UPDATE: 0 none, 1 optional, 2 critical, 3 silent.
    LONG GetClientVersionUpdate() const { return m_clientVersionUpdate; }
    void SetClientVersionUpdate(const LONG& value) { m_clientVersionUpdate = value; }
    CZuvoString GetInstallerPath() const;
    void SetInstallerPath(const CZuvoString& value);
    bool GetIsInstallerReady() const { return m_installerReady; }
    void SetIsInstallerReady(const bool& value) { m_installerReady = value; }
    bool IsLoggingIn() const { return m_loggingIn; }
    void SetLoggingIn(const bool& value) { m_loggingIn = value; }
    bool IsClientLoggedIn() const { return m_clientLoggedIn; }
    void SetClientLoggedIn(const bool& value) { m_clientLoggedIn = value; }
    bool IsLoginNewUser() const { return m_loginNewUser; }
    void SetLoginNewUser(const bool& value) { m_loginNewUser = value; }
    bool GetIsTechWinOpen() const { return m_techWinOpen; }
    void SetIsTechWinOpen(const bool& value) { m_techWinOpen = value; }
    bool GetMeasuredBW() const { return m_measuredBW; }
    void SetMeasuredBW(bool value) { m_measuredBW = value; }
    bool GetMeasuredInternet() const { return m_measuredInternet; }
    void SetMeasuredInternet(bool value) { m_measuredInternet = value; }
    bool GetPremiumAccount() const { return m_premiumAccount; }
    void SetPremiumAccount(bool value) { m_premiumAccount = value; }
    // Seconds since 1970 of the last SetStartupTime.
    INT64 GetStartupTime() const { return m_startupTime; }
    void SetStartupTime();
    // A start-up time of the caller's (tests place the start in the past).
    void SetStartupTime(INT64 seconds) { m_startupTime = seconds; }

    // A new reference to the connected access point; empty when none.
    CRefCountPtr<SGuiAPInfo> GetConnectedAP() const;
    void SetConnectedAP(CRefCountPtr<SGuiAPInfo> ap);
    // A connected access point is held and its state is connected (5).
    bool IsConnectedAP() const;

    void ResetRoamFailedCounter() { m_roamFailedCounter = 0; }
    void IncreaseRoamFailedCounter() { ++m_roamFailedCounter; }
    // Two failed roams or more.
    bool ReachMaxFoamFailedCounter() const { return m_roamFailedCounter >= 2; }

    // Appends a reference to every record of the access-point list, in the
    // list's order (creation order).
    void GetGuiApInfoList(std::vector<CRefCountPtr<SGuiAPInfo>>& out) const;
    // The first record in list order with that BSSID; empty when none.
    CRefCountPtr<SGuiAPInfo> GetAPByMac(const CMacAddr& bssid) const;
    // The record of that key (SGuiAPInfo::GetKey); empty when none.
    CRefCountPtr<SGuiAPInfo> GetAPByPointer(LONG key) const;
    // The first record in list order with that network name, skipping
    // locked networks (availability 3, 4 or 6) unless includeLocked. A name
    // longer than a network name's 32 bytes matches nothing.
    CRefCountPtr<SGuiAPInfo> GetBySSID(const CString& ssid, bool includeLocked) const;
    // Records whose availability is 2, 4 or 7.
    int GetNumOfVerifiedAp() const;

    // What the list rebuilds finish with: the new records replace the whole
    // list, each under its own key; records handed out earlier stay valid.
    void SetGuiApInfoList(const std::vector<CRefCountPtr<SGuiAPInfo>>& records);
    void SetGuiUserInfoList(const std::vector<CRefCountPtr<SGuiUserInfo>>& records);

    // Rebuilds the access-point list from the engine's list under the lock:
    // new access points get records, known ones are updated, aged and
    // vanished ones leave; then owners are asked for (at most once a
    // minute, never while logging in) and each network name is kept once
    // per group (GuiApList.cpp). `joinedBssid` is the engine's text of the
    // access point it is joined to (empty when none or not known): of a
    // network joined through one of several access points, that one's
    // record is the one listed, as the engine gives every access point of
    // the network the connected state.
    void PrepareGuiAPInfoList(const zuvo::zuvoeng::CApInfoExtVec& list, const std::string& joinedBssid = {});
    // The records of the model's list that the last rebuild looked at, in its
    // pass over the engine's list and for the records that left it: a few
    // per record, however many of them aged.
    size_t GetApListRebuildReads() const { return m_apRebuildReads.load(); }
    // Copies the owner data the community told into the records it knows.
    void UpdateCapGetApOwnerResults();

    // Rebuilds the user list from the community users manager on the GUI
    // thread: the own position first, then one record per present user,
    // with distance, bearing and the radius filter (GuiUserList.cpp).
    void PrepareGuiUserInfoList();
    // Appends a reference to every record of the user list, in list order.
    void GetGuiUserInfoList(std::vector<CRefCountPtr<SGuiUserInfo>>& out) const;
    // The user record of that key (SGuiUserInfo::GetKey); empty when none.
    CRefCountPtr<SGuiUserInfo> GetUserByPointer(LONG key) const;

private:
    // The steps of the two rebuilds.
    void UpdateGuiAP(const zuvo::zuvoeng::CApInfoExt* engine, CRefCountPtr<SGuiAPInfo>& record);
    CRefCountPtr<SGuiAPInfo> GetNewGuiAP(const zuvo::zuvoeng::CApInfoExt* engine);
    // `joined`: the joined access point's address as a number (0: none).
    void UniqueGuiApContainer(UINT64 joined);
    void UpdateApOwners();
    void PrepareAndSendCapGetApOwners();
    void UpdateGuiUser(const CUsersDataLocationInfo* entry, CRefCountPtr<SGuiUserInfo>& record);
    CRefCountPtr<SGuiUserInfo> GetNewGuiUser(const CUsersDataLocationInfo* entry);
    double GetUserDistance(double lat1, double long1, double lat2, double long2) const;
    double GetUserBearing(double lat1, double long1, double lat2, double long2) const;

    std::atomic<bool> m_wifiHelpMode{false};
    std::atomic<double> m_myLat{0}, m_myLong{0};
    std::atomic<WORD> m_regResult{0};
    std::atomic<bool> m_noInternetTimerFlag{false};
    std::atomic<float> m_maxDist{0};
    CRefCountPtr<SGuiAPInfo> m_connectedAP;  // under m_lock
    std::atomic<bool> m_internet{false}, m_hotspotGate{false}, m_manualMode{false}, m_disconnectedMode{false},
        m_idleMode{false}, m_capConnected{false};
    std::atomic<bool> m_adapterEnabled{true};
    std::atomic<bool> m_otherWifiManager{false};
    std::atomic<bool> m_wifiServiceStarted{true};
    std::atomic<bool> m_dhcpServiceStarted{false};
    std::atomic<bool> m_lanConnected{false};
    std::atomic<bool> m_wifiServiceEnabled{true};
    CZuvoString m_otherWifiManagerDesc;  // under m_lock
    // The lists, ordered by key (creation order), keys unique. Vectors: the
    // lookups walk them whole, and the rebuilds replace them whole.
    std::vector<CRefCountPtr<SGuiAPInfo>> m_apList;      // under m_lock
    std::vector<CRefCountPtr<SGuiUserInfo>> m_userList;  // under m_lock
    std::atomic<LONG> m_bandwidth{0};
    std::atomic<LONG> m_latestPartitionSize{0};
    std::atomic<DWORD> m_appSrvPort{0};
    CIPAddr m_appSrvAddr;  // under m_lock
    std::atomic<DWORD> m_clientId{0}, m_sessionId{0};
    CZuvoString m_lastUserName;  // under m_lock
    std::atomic<LONG> m_clientVersionUpdate{0};
    CZuvoString m_installerPath;  // under m_lock
    std::atomic<bool> m_installerReady{false};
    std::atomic<bool> m_loggingIn{true};
    std::atomic<bool> m_clientLoggedIn{false}, m_loginNewUser{false}, m_techWinOpen{false}, m_measuredBW{false},
        m_measuredInternet{false};
    std::atomic<int> m_roamFailedCounter{0};
    // Recursive: the list operations of the rebuilds call the lookups.
    ILock* m_lock;
    std::atomic<INT64> m_startupTime{0};
    std::atomic<bool> m_premiumAccount{false};
    // Milliseconds since boot of the last access-point owners request.
    DWORD m_lastApOwnersRequest = 0;  // under m_lock
    // Records a rebuild took off the access-point list, released once the
    // rebuild has let the lock go.
    std::vector<CRefCountPtr<SGuiAPInfo>> m_apLeaving;  // under m_lock
    std::atomic<size_t> m_apRebuildReads{0};
};
