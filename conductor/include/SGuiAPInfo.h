// An access point as the desktop's windows show it, converted from the
// engine's record (the value sets of the converted fields are the tables of
// GuiValueTables.h). Held through CRefCountPtr<SGuiAPInfo>.
#pragma once

#include "CEncKey.h"
#include "CMacAddr.h"
#include "CRefCountObj.h"
#include "CSsid.h"
#include "CZuvoString.h"
#include "ConductorApi.h"
#include "SGuiUserInfo.h"
#include "platform/WinTypes.h"

struct CONDUCTOR_API SGuiAPInfo : public CRefCountObj {
    SGuiAPInfo();
    // A copy is a new record with a key of its own; assignment keeps the
    // target's key (see SGuiUserInfo).
    SGuiAPInfo(const SGuiAPInfo& other);
    SGuiAPInfo& operator=(const SGuiAPInfo& other);
    ~SGuiAPInfo() override;

    // The record's key in the model's access-point list and in the desktop's
    // list items: a serial number given when the record is made, never given
    // to another record while the process runs (never 0).
    LONG GetKey() const { return m_key; }

    CSsid m_ssid;
    int m_connectedUsers = 0;
    // GUI_AVAILABILITY's values; 3, 4 and 6 are locked networks.
    int m_availability = 0;
    float m_normalRssi = 0;
    INT64 m_cnrId = 0;
    CMacAddr m_bssid;
    // GUI_CONNECTION_STATE's values; 5 is connected.
    int m_connectionState = 0;
    int m_apType = 0;
    // A secret: never traced or shown in the clear.
    CEncKey m_networkKey;
    int m_encType = 0;
    int m_connectionType = 0;
    bool m_isWispr = false;
    int m_category = 0;
    int m_loginType = 0;
    int m_cost = 0;
    // The AP owner's community data.
    SGuiUserInfo m_owner;
    // A displayed value changed in the last update.
    bool m_changed = false;
    // 500 degrees: no position.
    double m_lat = 500.0;
    double m_long = 500.0;
    // The desktop's own. The first is the not-connected mark: set while the
    // spot is not the connected one (a new record never was), cleared by the
    // connected notice, so that it shows once per connection. The second
    // holds the state of the AP's auto-login credentials dialog.
    bool m_displayFlag1 = true;
    bool m_displayFlag2 = false;
    bool m_displayFlag3 = false;
    // The connection state before the last change.
    int m_previousState = 0;
    bool m_preferred = false;
    bool m_hasProfile = false;
    CZuvoString m_provider;
    bool m_premium = false;
    bool m_adHoc = false;

private:
    LONG m_key;
};
