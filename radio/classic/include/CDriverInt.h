// The driver object of Windows XP: the OS half of the driver contract on top
// of the Wireless Zero Configuration adapter object and the cellular adapter
// object, which it creates and owns. It remembers the preferred networks it
// switched to manual connection, so that it can switch them back.
#pragma once

#include <string>
#include <vector>

#include "CDriverIntBase.h"
#include "RadioClassicApi.h"

class CWiFiXpInterface;

class RADIOCLASSIC_API CDriverInt : public CDriverIntBase {
public:
    CDriverInt();
    // Reads the list of other Wi-Fi managers in folder.
    explicit CDriverInt(const std::u16string& managersFolder);
    CDriverInt(const CDriverInt&) = delete;
    CDriverInt& operator=(const CDriverInt&) = delete;
    // Deletes the adapter objects (each resets the service's timers).
    ~CDriverInt() override;

    bool RepairWifiManager() override;
    NStatusDefs::ECStatus StartWifiServices(bool initial) override;
    void PrepareToClose() override;
    WORD Scan(EScanType type, std::vector<SWiFiApInfo>& results, unsigned& count) override;
    WORD F1Association(const CSsid& ssid, EEncType enc, const CEncKey& key, EAuthMode auth, ERouterType router,
                       unsigned timeoutMs, bool* profileWritten) override;
    WORD SetAllProfilesToManual() override;
    WORD SetAllProfilesToOriginalMode() override;
    WORD CreateProfile(const CSsid& ssid, EEncType enc, const CEncKey& key, EAuthMode auth,
                       ERouterType router) override;
    bool IsWifiServiceOk() override;
    bool IsWifiAdaptorOk() override;
    bool IsWifiManagerOk() override;

private:
    void MakeInterfaces();
    CWiFiXpInterface* Xp() const;

    // Every profile SetAllProfilesToManual switched, in the order it did;
    // never emptied.
    std::vector<SProfileName> m_manualProfiles;
};
