// The tests' and the benchmark's way into the relay's private steps: the
// callbacks as the SDK threads would call them, and the post itself.
#pragma once

#include "CC2AMsgManager.h"

class CC2AMsgManagerTestAccess {
public:
    static void SetEvent(CC2AMsg* message) { CC2AMsgManager::GetInstance().SetEvent(message); }
    static void SetZuvoStatus(const ZuvoStatus& status) { CC2AMsgManager::SetZuvoStatus(status); }
    static void SetConnectionMode(eZuvoConnectionMode mode) { CC2AMsgManager::SetConnectionMode(mode); }
    static void TechWin(const zuvo::zuvoeng::CTechWinReport& report) { CC2AMsgManager::TechWinCallback(report); }
    static void VersionUpdate(zuvo::zuvoeng::ECLIENT_VERSION_UPDATE update) {
        CC2AMsgManager::ClientVersionUpdateCallback(update);
    }
    static void Premium(const std::u16string& ssid, zuvo::zuvoeng::EPREMIUM_NOTIFICATION type) {
        CC2AMsgManager::PremiumCallback(ssid, type);
    }
    static void PasswordRetrieved(uint16_t status) { CC2AMsgManager::RetrievePasswordCallback(status); }
};
