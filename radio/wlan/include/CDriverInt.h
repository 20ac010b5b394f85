// The driver object of Windows Vista and 7: the OS half of the driver
// contract on top of the WLAN API adapter object and the cellular adapter
// object, which it creates and owns. It remembers which stored profiles it
// switched to manual connection and switches them back, at the latest when
// it goes away.
#pragma once

#include <string>
#include <vector>

#include "CDriverIntBase.h"
#include "RadioWlanApi.h"

class CVistaInterface;

class RADIOWLAN_API CDriverInt : public CDriverIntBase {
public:
    CDriverInt();
    // Reads the list of other Wi-Fi managers in folder.
    explicit CDriverInt(const std::u16string& managersFolder);
    CDriverInt(const CDriverInt&) = delete;
    CDriverInt& operator=(const CDriverInt&) = delete;
    // Gives the remembered profiles their automatic mode back, then deletes
    // the adapter objects.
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
    CVistaInterface* Vista() const;

    // The profiles SetAllProfilesToManual switched, in the order it did.
    std::vector<SProfileName> m_manualProfiles;
};
