// The system's record of one access point (one BSSID): what scans and the
// service's servers know about it and what the engine learnt while using it,
// with the classification predicates the rest of the system decides by.
// A plain value; the access-point database owns the records in its map.
#pragma once

#include "CApConectivityParams.h"
#include "CApDataNewTopology.h"
#include "CApLocation.h"
#include "CApMeasure.h"
#include "CApWisprInformation.h"
#include "CTopologyBasic.h"
#include "RecordStoreApi.h"
#include "SAPRuntimeParams.h"

struct RECORDSTORE_API SAPInfo {
    // The parts a scan merge touches first, next to each other.
    CTopologyBasic m_topology;
    CApMeasure m_measure;
    CApConectivityParams m_connectivity;
    SAPRuntimeParams m_runtime;
    CApLocation m_location;
    CApDataNewTopology m_apData;
    CApWisprInformation m_wispr;

    const CMacAddr& MacAddress() const { return m_topology.GetMacAddress(); }

    bool IsHotspotGate() const { return m_topology.IsHotspotGate(); }
    bool IsOpenCP() const { return IsHotspotGate() && IsOpen(); }
    bool IsCloseCP() const { return IsHotspotGate() && !IsOpen(); }
    bool IsWISPrPortal() const { return IsHotspotGate() && m_runtime.GetCaptiveType() == AP_CAPTIVE_WISPR; }
    bool IsOpenWISPrPortal() const { return IsWISPrPortal() && IsOpen(); }
    bool IsCloseWISPrPortal() const { return IsWISPrPortal() && !IsOpen(); }
    bool IsAcceptTermsSpot() const { return IsHotspotGate() && m_topology.GetAPLoginType() == AP_LOGIN_ACCEPT_TERMS; }
    bool IsRequireSignInSpot() const { return IsHotspotGate() && m_topology.GetAPLoginType() != AP_LOGIN_ACCEPT_TERMS; }
    // A portal that the user's preferences let the engine handle on its own:
    // accept-terms pages follow "Auto accept terms", other logins "Auto credentials".
    bool IsAutoConnectToCP() const;
    bool IsFreeSpot() const { return m_topology.GetAPPayType() != AP_COST_PAID; }
    bool IsLockedSpot() const { return m_topology.GetAPEncryptType() != ENC_TYPE_NONE; }
    bool IsCategorySpot() const { return m_topology.GetAPCategory() != AP_CATEGORY_NONE; }
    // False only for an encrypted network that is not preferred.
    bool IsConsiderable() const { return !m_topology.IsEncrypted() || m_runtime.GetIsPrefered(); }
    bool IsAdHoc() const { return m_topology.GetNetworkBand() == ROUTER_TYPE_ADHOC; }
    bool IsOpen() const { return m_runtime.GetAccessabilityToReport() == ACCESSIBILITY_INTERNET; }
    bool IsPremiumSpot() const { return m_runtime.IsPremiumSpot(); }
    bool InWhiteList() const { return m_runtime.GetInWhiteList(); }
    bool IsBrowserOpen() const { return m_runtime.GetIsBrowserOpen(); }
    bool IsCPBrowserOpen() const { return m_runtime.GetIsCPBrowserOpen(); }
    EAPCaptiveType GetCaptiveType() const { return m_runtime.GetCaptiveType(); }
    bool GetConnectedToStatus() const { return m_runtime.GetConnectedToStatus(); }
    bool CanShowCredentialsDialog() const { return !m_runtime.GetDialogOpen(); }
    void SetCredentialsDialogStatus(bool open) { m_runtime.SetDialogOpen(open); }
    void SetConnectedToStatus(bool value) { m_runtime.SetConnectedToStatus(value); }
    void SetRedirectData(const std::u16string& first, const std::u16string& second) {
        m_runtime.SetRedirectData(first, second);
    }
    void GetRedirectData(std::u16string& first, std::u16string& second) const {
        m_runtime.GetRedirectData(first, second);
    }
    // Marks the network as a portal of the given kind (traced).
    void SetHotspotGate(EAPCaptiveType type);
    void SetNotHotspotGate();
};
