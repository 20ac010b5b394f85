// The WLAN API client of the Vista/7 adapter: one client handle and one lock.
// Every call of the API goes through here in the same guarded way: under
// the lock, and when the API answers "invalid handle" or "invalid
// parameter" (the service restarted, or was not running when the handle was
// opened) the handle is opened again and the call made once more. Lists the
// API returns are freed with its own free function before an operation
// returns.
//
// The client also turns the API's notifications into two events of the
// selected adapter object, through a process-wide table of event pointers
// that adapter selection fills: the notification thread only signals them.
#pragma once

#include <string>
#include <vector>

#include "RadioWlanApi.h"
#include "SAdaptorInfo.h"
#include "WiFiScanRecords.h"
#include "WiFiEnums.h"
#include "platform/Guid.h"
#include "platform/WinTypes.h"

struct WLAN_CONNECTION_ATTRIBUTES;

class ILock;
class ITrigger;
struct WLAN_NOTIFICATION_DATA;

class RADIOWLAN_API CWlanClient {
public:
    // Entries of the event table.
    enum EEventIndex { EVENT_CONNECTED = 1, EVENT_DISCONNECTED = 2, EVENT_TABLE_SIZE = 3 };

    // Creates the lock, empties the event table, opens the handle and
    // registers for notifications (failures are traced; the next guarded
    // call opens the handle again).
    CWlanClient();
    // Unregisters the notifications, closes the handle, deletes the lock.
    ~CWlanClient();
    CWlanClient(const CWlanClient&) = delete;
    CWlanClient& operator=(const CWlanClient&) = delete;

    // Closes any open handle, opens one asking for client version 1 and
    // registers for notifications.
    void Open();
    // Unregisters the notifications and closes the handle.
    void Close();
    // ACM and MSM notifications to the client's callback; true on success.
    bool RegisterNotifications();

    // Appends one record per WLAN interface, in the API's order.
    void EnumInterfaces(std::vector<SAdaptorInfo>& out);
    // 0 when the scan was requested, 1 otherwise.
    WORD StartScan(const GUID& iface);
    // Replaces out with the access points of every visible network, four BSS
    // queries per network; 1 when a list could not be read (records read so
    // far stay).
    WORD GetNetworks(const GUID& iface, std::vector<SWiFiApInfo>& out);
    // Disconnects, then connects with the stored profile; 0 or 1.
    WORD Connect(const GUID& iface, const std::u16string& profile, const SWiFiApInfo& request);
    WORD Disconnect(const GUID& iface);
    // The SSID of the current association into a 32-byte buffer, zero-filled
    // after the name; empty and 0 when not connected, 1 on failure.
    WORD QueryCurrentSsid(const GUID& iface, unsigned char* ssid);
    // The BSSID of the current association (6 bytes); true without touching
    // the buffer when not connected, false on failure.
    bool QueryCurrentBssid(const GUID& iface, unsigned char* bssid);
    // Replaces out with the stored profiles of the interface; unreadable
    // profiles are skipped. Always 0.
    WORD GetProfiles(const GUID& iface, std::vector<SProfileName>& out);
    // Switches each named profile to manual or automatic connection as its
    // record says; failures are skipped. Always 0.
    WORD SetConnectionModes(const GUID& iface, const std::vector<SProfileName>& profiles);
    // 0 a profile of that name exists with the same cipher, 75 with another
    // cipher, 1 none (or unreadable).
    WORD CheckProfile(const GUID& iface, const std::u16string& name, EEncType enc);
    // Stores a profile document for the request, replacing any of the same
    // name; 0, or 54 when the service refuses it.
    WORD WriteProfile(const GUID& iface, const std::u16string& name, const SWiFiApInfo& request, const std::string& key,
                      bool hidden);
    // 0 when deleted or absent, 1 otherwise.
    WORD DeleteProfile(const GUID& iface, const std::u16string& name);

    // The name of a profile record. The records are packed, so their wide
    // name is read and written as bytes: SetName cuts the name to 32
    // characters, ends it and returns its full length.
    static std::u16string NameOf(const SProfileName& record);
    static uint32_t SetName(SProfileName& record, const std::u16string& name);

    // The process-wide event table: selection puts the adapter object's
    // connected and disconnected events here; ClearEvent removes an entry
    // only while it still holds that event.
    static void SetEvent(EEventIndex index, ITrigger* trigger);
    static void ClearEvent(EEventIndex index, ITrigger* trigger);

private:
    static void OnNotification(WLAN_NOTIFICATION_DATA* data, void* context);
    static void Signal(EEventIndex index);

    // One API call under the lock, with the reopen and one retry; release
    // frees what a failed first call may have returned.
    template <class Call, class Release>
    DWORD Guarded(unsigned messageId, Call call, Release release);
    // The current connection's attributes: ERROR_SUCCESS with them copied,
    // ERROR_INVALID_STATE when not connected, another error on failure.
    DWORD QueryCurrentConnection(const GUID& iface, WLAN_CONNECTION_ATTRIBUTES& attributes);

    HANDLE m_handle = nullptr;
    ILock* m_lock = nullptr;
};
