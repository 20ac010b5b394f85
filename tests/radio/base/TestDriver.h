// A driver object for tests: fills the OS slots of the driver base with
// adapter objects that name adapters of the simulated machine, so that the
// base's own operations run unchanged.
#pragma once

#include <string>
#include <vector>

#include "CDriverIntBase.h"
#include "CWiFiInterface.h"

namespace zuvo::test {

class CTestWiFi : public CWiFiInterface {
public:
    explicit CTestWiFi(std::string guid) : m_guid(std::move(guid)) {
        // The adapter's settling is watched once, briefly.
        m_statusTraceCount = 1;
        m_statusTraceIntervalMs = 1;
    }
    // Names the adapter among the network connections by its wide GUID.
    void SetWideGuid(const std::u16string& guid) {
        m_wide = guid;
        m_wideGuid = m_wide.c_str();
    }
    WORD Config(bool) override {
        m_adapterName = m_guid.data();
        return 0;
    }
    bool GetBssid(BYTE*) override { return false; }
    WORD GetSsid(char*) override { return 0; }
    WORD Disconnect(unsigned) override { return m_disconnectStatus; }
    WORD DeleteProfile(const char* ssid) override {
        m_deleted = ssid;
        return 0;
    }
    // Appends one record, then reports m_profilesStatus.
    WORD GetProfilesNames(std::vector<SProfileName>& out) override {
        out.push_back(SProfileName{});
        return m_profilesStatus;
    }
    WORD SetProfilesConnectionMode(const std::vector<SProfileName>&) override { return 0; }

    std::string m_guid;
    std::u16string m_wide;
    WORD m_profilesStatus = 0;
    WORD m_disconnectStatus = 0;
    std::string m_deleted;
};

class CTestCellular : public CNetworkInterface {
public:
    explicit CTestCellular(std::string guid) : m_guid(std::move(guid)) {}
    WORD Config(bool) override {
        m_adapterName = m_guid.data();
        return 0;
    }
    std::string m_guid;
};

// The subclass owns the adapter objects, as an OS adapter library's does.
class CDriverInt : public CDriverIntBase {
public:
    CDriverInt(const std::u16string& managersFolder, CWiFiInterface* wifi, CNetworkInterface* cellular)
        : CDriverIntBase(managersFolder) {
        m_wifiInterface = wifi;
        m_cellularInterface = cellular;
    }
    ~CDriverInt() override {
        delete m_wifiInterface;
        delete m_cellularInterface;
    }
    bool RepairWifiManager() override { return true; }
    void PrepareToClose() override {}
    WORD Scan(EScanType, std::vector<SWiFiApInfo>&, unsigned& count) override {
        count = 0;
        return 1;
    }
    WORD F1Association(const CSsid&, EEncType, const CEncKey&, EAuthMode, ERouterType, unsigned, bool*) override {
        return 1;
    }
    WORD SetAllProfilesToManual() override { return 0; }
    WORD SetAllProfilesToOriginalMode() override { return 0; }
    WORD CreateProfile(const CSsid&, EEncType, const CEncKey&, EAuthMode, ERouterType) override { return 1; }
    bool IsWifiServiceOk() override { return true; }
    bool IsWifiAdaptorOk() override { return m_wifiInterface != nullptr; }
    bool IsWifiManagerOk() override { return true; }

    // The protected state, for checks.
    using CDriverIntBase::m_processesToEnd;
    using CDriverIntBase::m_stoppedServices;
};

}  // namespace zuvo::test
