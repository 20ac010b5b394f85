// The simulated machine behind the WLAN API and IP Helper: association with
// its key check and notifications, the lease, the tool's changes seen by a
// running client, list filtering, buffer probes and injected faults.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "SecondUsersFixture.h"
#include "RunProgram.h"
#include "platform/IpHelper.h"
#include "platform/MachineModel.h"
#include "platform/Processes.h"
#include "platform/Sync.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/Wlan.h"

namespace {

using namespace zuvo::sim;

// Kept in upper case with braces because WifiAddress compares it as plain text with the adapter
// name from GetAdaptersInfo, and the facades give that name in upper case.
constexpr const char* kWifiGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";

// The values of one notification, copied out so that a test can check them after the callback has
// returned. The reason stays 0 when no connection data came with it.
struct Seen {
    DWORD source, code, reason;
};

// Collects notifications from the callback thread.
struct Recorder {
    // Guards the list below, which the callback thread appends to while the test thread searches
    // it.
    std::mutex lock;
    std::condition_variable cv;
    // In order of arrival, which IndexOf relies on. Entries stay until a test clears them, so an
    // old notification can still satisfy a later WaitFor.
    std::vector<Seen> seen;

    // Static so that it fits the API's plain function pointer. The context is the Recorder given
    // at registration, which therefore has to outlive the client handle.
    static void Callback(WLAN_NOTIFICATION_DATA* data, PVOID context) {
        auto* self = static_cast<Recorder*>(context);
        Seen s{data->NotificationSource, data->NotificationCode, 0};
        // ACM codes do not all carry connection data, so the size is checked before the cast. A
        // smaller payload is still recorded, with reason 0.
        if (data->NotificationSource == WLAN_NOTIFICATION_SOURCE_ACM && data->dwDataSize >= 572)
            s.reason = static_cast<WLAN_CONNECTION_NOTIFICATION_DATA*>(data->pData)->wlanReasonCode;
        std::lock_guard<std::mutex> guard(self->lock);
        self->seen.push_back(s);
        // Wakes the waiter for each notification, wanted or not; its predicate then searches the
        // whole list again.
        self->cv.notify_all();
    }

    // Waits (ten seconds at most) for a notification with this source and code.
    bool WaitFor(DWORD source, DWORD code, Seen* out = nullptr) {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate runs once before any waiting, so a notification that came earlier is found
        // at once. When the ten seconds pass without a match the result is false, and `out` is
        // left untouched.
        return cv.wait_for(guard, std::chrono::seconds(10), [&] {
            for (auto& s : seen)
                if (s.source == source && s.code == code) {
                    // The earliest match is copied, not the latest. With two completed connections
                    // in the list, the caller would get the reason of the first.
                    if (out) *out = s;
                    return true;
                }
            return false;
        });
    }

    // Index of the first notification with this source and code, or -1.
    int IndexOf(DWORD source, DWORD code) {
        std::lock_guard<std::mutex> guard(lock);
        // This looks at what has arrived so far and does not wait. Call it after WaitFor has seen
        // a later notification; otherwise -1 may just mean "not yet".
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].source == source && seen[i].code == code) return static_cast<int>(i);
        return -1;
    }
};

// A profile document as 8-bit text; `ssidElements` replaces the SSID's own
// name element when given.
std::string ProfileText(const std::string& name, const std::string& auth, const std::string& enc,
                        const std::string& key, bool hidden, const std::string& ssidElements = "") {
    // The pieces are joined without XML escaping. That lets a caller pass a CDATA section as the
    // name, but a bare & or < in a value would break the document. The name goes in twice, as the
    // profile's name and as the SSID's, unless ssidElements takes the second place.
    std::string x = "<?xml version=\"1.0\"?><WLANProfile><name>" + name + "</name><SSIDConfig><SSID>" +
                    (ssidElements.empty() ? "<name>" + name + "</name>" : ssidElements) + "</SSID>" +
                    (hidden ? "<nonBroadcast>true</nonBroadcast>" : "") +
                    "</SSIDConfig><connectionType>ESS</connectionType><connectionMode>auto</connectionMode><MSM>"
                    "<security><authEncryption><authentication>" +
                    auth + "</authentication><encryption>" + enc +
                    "</encryption><useOneX>false</useOneX></authEncryption>";
    // An empty key leaves out the whole sharedKey element, as the open network's profile needs.
    if (!key.empty())
        x += "<sharedKey><keyType>passPhrase</keyType><protected>false</protected><keyMaterial>" + key +
             "</keyMaterial></sharedKey>";
    x += "</security></MSM></WLANProfile>";
    return x;
}

// Reads the text as UTF-8, so it does not suit names with lone high bytes such as E9; the test for
// those widens ProfileText byte by byte instead.
std::u16string ProfileXml(const std::string& name, const std::string& auth, const std::string& enc,
                          const std::string& key, bool hidden) {
    return zuvo::text::FromUtf8(ProfileText(name, auth, enc, key, hidden));
}

class MachineTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        std::string error;
        // An assertion that fails here ends SetUp and GoogleTest skips the test body, so no test
        // runs on a half-loaded machine.
        ASSERT_TRUE(LoadScenario(ZUVO_SAMPLE_SCENARIO, error)) << error;
        ASSERT_TRUE(ParseGuid(kWifiGuid, m_iface));
    }
    void TearDown() override {
        // The handle is null in tests that never call Open. Closing it here, before the fixture's
        // members are destroyed, ends the registration while m_recorder still exists.
        if (m_client) {
            EXPECT_EQ(WlanCloseHandle(m_client, nullptr), ERROR_SUCCESS);
        }
    }

    // Kept apart from SetUp so that a test can change the machine first, or work with a handle of
    // its own. It has to run before Connect, which uses m_client.
    void Open() {
        DWORD version = 0;
        ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &m_client), ERROR_SUCCESS);
        // Both sources are needed: the association is reported by MSM, the completed connection,
        // the scan and the disconnection by ACM.
        ASSERT_EQ(WlanRegisterNotification(m_client, WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_MSM, FALSE,
                                           Recorder::Callback, &m_recorder, nullptr, nullptr),
                  ERROR_SUCCESS);
    }

    // Stores the profile, then connects by its name. The result covers the request alone: a wrong
    // key also gives ERROR_SUCCESS here, and the outcome comes later in the connection_complete
    // notification.
    DWORD Connect(const std::string& ssid, const std::string& auth, const std::string& enc, const std::string& key,
                  bool hidden = false) {
        DWORD reason = 0;
        std::u16string xml = ProfileXml(ssid, auth, enc, key, hidden);
        // TRUE overwrites a profile of the same name, so a test may connect to one network twice.
        // EXPECT is used because GoogleTest's ASSERT macros cannot return from a function with a
        // result.
        EXPECT_EQ(WlanSetProfile(m_client, &m_iface, 0, xml.c_str(), nullptr, TRUE, nullptr, &reason), ERROR_SUCCESS);
        return ConnectStored(zuvo::text::FromUtf8(ssid));
    }

    // Connects through a stored profile, without naming the SSID.
    DWORD ConnectStored(const std::u16string& name) {
        // Zeroed first, so the SSID pointer stays null and the network has to come from the stored
        // profile. strProfile points into `name`, which lives until the call returns.
        WLAN_CONNECTION_PARAMETERS p{};
        p.wlanConnectionMode = wlan_connection_mode_profile;
        p.strProfile = name.c_str();
        p.dot11BssType = dot11_BSS_type_infrastructure;
        return WlanConnect(m_client, &m_iface, &p, nullptr);
    }

    static std::string WifiAddress() {
        ULONG size = 0;
        // The first call has no buffer and is meant to fail: it reports the size that the second
        // call needs.
        EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
        std::vector<unsigned char> buf(size);
        auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buf.data());
        EXPECT_EQ(GetAdaptersInfo(info, &size), ERROR_SUCCESS);
        // The entries are linked inside `buf`, so the address is copied into a string before the
        // buffer goes away.
        for (auto* a = info; a; a = a->Next)
            if (std::string(a->AdapterName) == kWifiGuid) return a->IpAddressList.IpAddress.String;
        return "missing";
    }

    // The lease comes some time after the connection completes, so the address is polled with a
    // fresh query every 20 ms. The steady clock keeps the ten seconds right even if the system
    // time is changed.
    static bool WaitForAddress(const std::string& want) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (WifiAddress() == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Null until Open succeeds; TearDown uses that to decide whether there is a handle to close.
    HANDLE m_client = nullptr;
    GUID m_iface{};
    // Registered by its address in Open, so it must stay in place for as long as m_client is open.
    Recorder m_recorder;
};

TEST_F(MachineTest, RightKeyAssociatesThenCompletesAndGetsALeaseThatTheToolCanTakeAway) {
    Open();
    ASSERT_EQ(Connect("HomeNet", "WPA2PSK", "AES", "correct horse"), ERROR_SUCCESS);
    Seen complete{};
    ASSERT_TRUE(m_recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete, &complete));
    EXPECT_EQ(complete.reason, WLAN_REASON_CODE_SUCCESS);
    // No wait is needed here: the completion has already arrived, and the association must come
    // before it.
    int associated = m_recorder.IndexOf(WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_associated);
    // Has to be checked before the order: a missing association gives -1, which would pass the
    // "less than" test below.
    ASSERT_GE(associated, 0);
    EXPECT_LT(associated, m_recorder.IndexOf(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete));
    EXPECT_TRUE(WaitForAddress("192.168.1.23"));

    DWORD size = 0;
    PVOID data = nullptr;
    ASSERT_EQ(
        WlanQueryInterface(m_client, &m_iface, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr),
        ERROR_SUCCESS);
    auto* attrs = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data);
    EXPECT_EQ(attrs->isState, wlan_interface_state_connected);
    // An SSID is a counted run of bytes without a terminator, so the string is built from the
    // length.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(attrs->wlanAssociationAttributes.dot11Ssid.ucSSID),
                          attrs->wlanAssociationAttributes.dot11Ssid.uSSIDLength),
              "HomeNet");
    WlanFreeMemory(data);

    // The gateway answers ARP once joined.
    unsigned char mac[6];
    // Goes in as the room in `mac` and comes out as the length written.
    ULONG macLength = 6;
    EXPECT_EQ(SendARP(inet_addr("192.168.1.1"), 0, mac, &macLength), ERROR_SUCCESS);
    // An address that nobody holds on the joined network gets no ARP answer, which shows that the
    // success above is not given to every address.
    EXPECT_EQ(SendARP(inet_addr("192.168.1.77"), 0, mac, &macLength), ERROR_BAD_NET_NAME);

    // Another process moves the access point away: the running client hears it.
    auto r = zuvo::test::RunProgram({ZUVO_MACHINE_TOOL, "ap-range", "02:00:00:00:02:01", "out"});
    ASSERT_EQ(r.exitCode, 0);
    Seen gone{};
    // Nothing disconnected earlier in this test, so the first match is the one caused by the tool.
    ASSERT_TRUE(m_recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_disconnected, &gone));
    EXPECT_EQ(gone.reason, WLAN_REASON_CODE_NETWORK_NOT_AVAILABLE);
    // Read once, without polling: the lease must already be gone when the client hears of the
    // disconnection.
    EXPECT_EQ(WifiAddress(), "0.0.0.0");
    EXPECT_EQ(
        WlanQueryInterface(m_client, &m_iface, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr),
        ERROR_INVALID_STATE);
}

TEST_F(MachineTest, WrongKeyIsRefusedBeforeAnyAssociationIsReported) {
    Open();
    // The request is accepted even with the wrong key; the refusal shows in the completion's
    // reason.
    ASSERT_EQ(Connect("HomeNet", "WPA2PSK", "AES", "wrong horse"), ERROR_SUCCESS);
    Seen complete{};
    ASSERT_TRUE(m_recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete, &complete));
    EXPECT_NE(complete.reason, WLAN_REASON_CODE_SUCCESS);
    // A client that waits for the association hears of none: it gives up at
    // its own time-out instead of waiting for an address.
    EXPECT_LT(m_recorder.IndexOf(WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_associated), 0);
    EXPECT_EQ(WifiAddress(), "0.0.0.0");
    // Reads the machine's stored state directly, so the missing lease is confirmed apart from what
    // the address query reports.
    Model m = Load();
    EXPECT_FALSE(FindAdapter(m, kWifiGuid)->haveLease);
}

TEST_F(MachineTest, AProfileReadBackWithItsKeyProtectedAndStoredAgainKeepsItsKey) {
    Open();
    DWORD reason = 0;
    std::u16string home = ProfileXml("HomeNet", "WPA2PSK", "AES", "correct horse", false);
    std::u16string open = ProfileXml("CoffeeShop", "open", "none", "", false);
    ASSERT_EQ(WlanSetProfile(m_client, &m_iface, 0, home.c_str(), nullptr, TRUE, nullptr, &reason), ERROR_SUCCESS);
    ASSERT_EQ(WlanSetProfile(m_client, &m_iface, 0, open.c_str(), nullptr, TRUE, nullptr, &reason), ERROR_SUCCESS);
    // `flags` is a by-value parameter because WlanGetProfile takes a pointer to it, so the
    // caller's value is never changed. If no document comes back the result is an empty string,
    // and the searches for expected text fail instead of reading a null pointer.
    auto read = [&](const char16_t* name, DWORD flags) {
        LPWSTR xml = nullptr;
        EXPECT_EQ(WlanGetProfile(m_client, &m_iface, name, nullptr, &xml, &flags, nullptr), ERROR_SUCCESS);
        std::string out = xml ? zuvo::text::ToUtf8(xml) : "";
        WlanFreeMemory(xml);
        return out;
    };
    // Changes the first match only. If the text is absent the test is marked as failed and the
    // string comes back unchanged.
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    // Read without the plain key and switched to manual, as a client does.
    std::string shown = read(u"HomeNet", 0);
    // `shown` must hold the marker and not the key, or storing it again below would prove nothing
    // about the key being kept.
    EXPECT_EQ(shown.find("correct horse"), std::string::npos);
    EXPECT_NE(shown.find("<protected>true</protected>"), std::string::npos);
    std::string manual = replace(shown, "<connectionMode>auto</connectionMode>",
                                 "<connectionMode>manual</connectionMode>");
    ASSERT_EQ(
        WlanSetProfile(m_client, &m_iface, 0, zuvo::text::FromUtf8(manual).c_str(), nullptr, TRUE, nullptr, &reason),
        ERROR_SUCCESS);
    // Three things are checked in the stored document: the old key is back in clear, it is marked
    // as not protected, and the new connection mode was taken.
    std::string stored = read(u"HomeNet", WLAN_PROFILE_GET_PLAINTEXT_KEY);
    EXPECT_NE(stored.find("<keyMaterial>correct horse</keyMaterial>"), std::string::npos);
    EXPECT_NE(stored.find("<protected>false</protected>"), std::string::npos);
    EXPECT_NE(stored.find("<connectionMode>manual</connectionMode>"), std::string::npos);
    // Connecting shows that the kept key still works in the access point's key check, not just
    // that it reads back well.
    ASSERT_EQ(ConnectStored(u"HomeNet"), ERROR_SUCCESS);
    Seen complete{};
    ASSERT_TRUE(m_recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete, &complete));
    EXPECT_EQ(complete.reason, WLAN_REASON_CODE_SUCCESS);

    // A marker is taken back only for the same profile that holds a key.
    const std::string refused[] = {"Elsewhere", "CoffeeShop"};
    // The two names fail for different reasons: "Elsewhere" has no stored profile to take a key
    // from, while "CoffeeShop" has one but it is open and holds no key.
    for (const std::string& name : refused) {
        // The inner call renames the profile. The outer one then finds the next
        // <name>HomeNet</name>, the one inside the SSID, because the first no longer matches. For
        // "Elsewhere" both names become Elsewhere.
        std::string doc = replace(replace(shown, "<name>HomeNet</name>", "<name>" + name + "</name>"),
                                  "<name>HomeNet</name>", "<name>" + name + "</name>");
        // Cleared on each pass, so that a reason left by the previous refusal cannot satisfy the
        // check below.
        reason = 0;
        EXPECT_EQ(
            WlanSetProfile(m_client, &m_iface, 0, zuvo::text::FromUtf8(doc).c_str(), nullptr, TRUE, nullptr, &reason),
            1206u)
            << name;
        EXPECT_NE(reason, 0u) << name;
    }
    LPWSTR xml = nullptr;
    DWORD flags = 0;
    // The refused document left nothing behind under the new name, and the next check shows that
    // the existing open profile was not altered either.
    EXPECT_EQ(WlanGetProfile(m_client, &m_iface, u"Elsewhere", nullptr, &xml, &flags, nullptr), ERROR_NOT_FOUND);
    EXPECT_EQ(read(u"CoffeeShop", WLAN_PROFILE_GET_PLAINTEXT_KEY), zuvo::text::ToUtf8(open));
}

TEST_F(MachineTest, ProfilesMatchNetworksWithHighSsidBytesByTheirBytes) {
    ASSERT_TRUE(Update([](Model& m) {
        // Two networks that differ just by a leading space. The byte E9 on its own is not valid
        // UTF-8, so code that treats an SSID as text would lose or change it.
        for (const char* ssid : {"Caf\xe9", " Caf\xe9"}) {
            AccessPoint ap;
            ap.ssid = ssid;
            // The last byte tells the two access points apart: 1 for the plain name, 2 for the one
            // that starts with a space.
            ap.bssid = {2, 0, 0, 0, 0x0e, static_cast<uint8_t>(ssid[0] == ' ' ? 2 : 1)};
            ap.auth = 7;
            ap.cipher = 4;
            ap.key = "croissant";
            m.accessPoints.push_back(ap);
        }
        return true;
    }));
    Open();
    struct Case {
        const char* what;
        std::string ssid;  // the access point's bytes
        std::u16string profile;
        std::u16string xml;
    };
    const std::string cafe = "Caf\xe9";
    // Widen turns each byte into the character of the same value, so E9 becomes U+00E9. The hex
    // form 436166e9 spells the bytes 43 61 66 E9, the same SSID, and is given once with lower-case
    // and once with upper-case digits. In the last case the hex and the name disagree, and the hex
    // must win.
    const Case cases[] = {
        // A client writes each SSID byte as the character of that value.
        {"name byte per character", cafe, zuvo::text::Widen(cafe),
         zuvo::text::Widen(ProfileText(cafe, "WPA2PSK", "AES", "croissant", false))},
        {"name as character data", " " + cafe, zuvo::text::Widen(" " + cafe),
         zuvo::text::Widen(ProfileText("<![CDATA[ " + cafe + "]]>", "WPA2PSK", "AES", "croissant", false))},
        {"hex only", cafe, u"ByHex",
         zuvo::text::FromUtf8(ProfileText("ByHex", "WPA2PSK", "AES", "croissant", false, "<hex>436166e9</hex>"))},
        {"hex before a differing name", cafe, u"HexWins",
         zuvo::text::FromUtf8(
             ProfileText("HexWins", "WPA2PSK", "AES", "croissant", false, "<hex>436166E9</hex><name>Cafe</name>"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Without this, WaitFor would at once find the previous case's completion. The lock is
            // needed because the callback thread may be adding to the list.
            std::lock_guard<std::mutex> guard(m_recorder.lock);
            m_recorder.seen.clear();
        }
        DWORD reason = 0;
        ASSERT_EQ(WlanSetProfile(m_client, &m_iface, 0, c.xml.c_str(), nullptr, TRUE, nullptr, &reason), ERROR_SUCCESS);
        WLAN_AVAILABLE_NETWORK_LIST* list = nullptr;
        ASSERT_EQ(WlanGetAvailableNetworkList(m_client, &m_iface, 0, nullptr, &list), ERROR_SUCCESS);
        // Stays like this if no listed network has the wanted bytes, so the comparison below fails
        // with a readable value.
        std::u16string listed = u"(not listed)";
        for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
            auto& n = list->Network[i];
            // Compared byte for byte with the reported length, so the name with the leading space
            // cannot pass for the one without it.
            if (std::string(reinterpret_cast<char*>(n.dot11Ssid.ucSSID), n.dot11Ssid.uSSIDLength) == c.ssid)
                listed = n.strProfileName;
        }
        WlanFreeMemory(list);
        EXPECT_EQ(listed, c.profile);
        ASSERT_EQ(ConnectStored(c.profile), ERROR_SUCCESS);
        Seen complete{};
        ASSERT_TRUE(
            m_recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete, &complete));
        EXPECT_EQ(complete.reason, WLAN_REASON_CODE_SUCCESS);
        Model m = Load();
        EXPECT_EQ(FindAdapter(m, kWifiGuid)->ssid, c.ssid);
        // Three of the cases use the same SSID. A profile left behind would match the next case's
        // network too and could be listed in place of its own.
        EXPECT_EQ(WlanDeleteProfile(m_client, &m_iface, c.profile.c_str(), nullptr), ERROR_SUCCESS);
    }
}

TEST_F(MachineTest, ListsFilterBySsidSecurityAndHiddenProfiles) {
    Open();
    // The scenario's one injected fault: the first scan fails with 6.
    EXPECT_EQ(WlanScan(m_client, &m_iface, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    // The injected fault is used up by the first call, so the same scan now goes through and its
    // completion is notified.
    EXPECT_EQ(WlanScan(m_client, &m_iface, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(m_recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_complete));

    // Turns each network into "ssid|profile|sec" or "ssid|profile|open", so that a whole list,
    // with its order, is compared at once. The loop tests for a null list because a failed EXPECT
    // does not stop the lambda.
    auto networks = [&](DWORD flags) {
        WLAN_AVAILABLE_NETWORK_LIST* list = nullptr;
        EXPECT_EQ(WlanGetAvailableNetworkList(m_client, &m_iface, flags, nullptr, &list), ERROR_SUCCESS);
        std::vector<std::string> out;
        for (DWORD i = 0; list && i < list->dwNumberOfItems; ++i) {
            auto& n = list->Network[i];
            out.push_back(std::string(reinterpret_cast<char*>(n.dot11Ssid.ucSSID), n.dot11Ssid.uSSIDLength) + "|" +
                          zuvo::text::ToUtf8(n.strProfileName) + "|" + (n.bSecurityEnabled ? "sec" : "open"));
        }
        WlanFreeMemory(list);
        return out;
    };
    // The third entry is the hidden network: no name and no profile, but known to be secured.
    EXPECT_EQ(networks(3), (std::vector<std::string>{"CoffeeShop||open", "HomeNet||sec", "||sec"}));
    DWORD reason = 0;
    std::u16string hidden = ProfileXml("Backroom", "WPA2PSK", "AES", "hidden-key", true);
    // With overwriting off, the first store succeeds and the second is refused because the name is
    // taken.
    ASSERT_EQ(WlanSetProfile(m_client, &m_iface, 0, hidden.c_str(), nullptr, FALSE, nullptr, &reason), ERROR_SUCCESS);
    EXPECT_EQ(WlanSetProfile(m_client, &m_iface, 0, hidden.c_str(), nullptr, FALSE, nullptr, &reason),
              ERROR_ALREADY_EXISTS);
    // Once a hidden profile is stored, flags 3 list the network under its name. Flags 0 still give
    // it without a name, although the profile exists.
    EXPECT_EQ(networks(3), (std::vector<std::string>{"CoffeeShop||open", "HomeNet||sec", "Backroom|Backroom|sec"}));
    EXPECT_EQ(networks(0), (std::vector<std::string>{"CoffeeShop||open", "HomeNet||sec", "||sec"}));

    struct Query {
        const char* ssid;  // null: every network
        BOOL secured;
        std::vector<std::string> bssids;
        // Set for the hidden network, whose entry must tell the length of its SSID but not the
        // bytes.
        bool zeroSsid;
    };
    Query queries[] = {
        {"CoffeeShop", FALSE, {"02:00:00:00:01:01"}, false},
        {"CoffeeShop", TRUE, {}, false},
        {"HomeNet", TRUE, {"02:00:00:00:02:01"}, false},
        {"Backroom", TRUE, {"02:00:00:00:03:01"}, true},
        {nullptr, FALSE, {"02:00:00:00:01:01", "02:00:00:00:02:01", "02:00:00:00:03:01"}, false},
    };
    // The security flag counts only along with an SSID: asking for CoffeeShop as secured finds
    // nothing, while the query without an SSID passes FALSE and still gets the secured networks.
    for (const Query& q : queries) {
        DOT11_SSID ssid{};
        if (q.ssid) {
            ssid.uSSIDLength = static_cast<ULONG>(std::strlen(q.ssid));
            std::memcpy(ssid.ucSSID, q.ssid, ssid.uSSIDLength);
        }
        WLAN_BSS_LIST* list = nullptr;
        ASSERT_EQ(WlanGetNetworkBssList(m_client, &m_iface, q.ssid ? &ssid : nullptr, dot11_BSS_type_infrastructure,
                                        q.secured, nullptr, &list),
                  ERROR_SUCCESS);
        std::vector<std::string> got;
        for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
            Mac mac;
            std::memcpy(mac.data(), list->wlanBssEntries[i].dot11Bssid, 6);
            got.push_back(MacText(mac));
            if (q.zeroSsid) {
                // Eight is the length of "Backroom": the length is reported, but the first byte is
                // zero.
                EXPECT_EQ(list->wlanBssEntries[i].dot11Ssid.uSSIDLength, 8u);
                EXPECT_EQ(list->wlanBssEntries[i].dot11Ssid.ucSSID[0], 0);
            }
        }
        EXPECT_EQ(got, q.bssids) << (q.ssid ? q.ssid : "(all)");
        WlanFreeMemory(list);
    }
    // A profile read back hides its key unless the plain key is asked for.
    LPWSTR xml = nullptr;
    // Set before each read because the call takes a pointer to it. The lower-case "backroom" in
    // this first read also shows that profile names are matched without regard to case.
    DWORD flags = 0;
    ASSERT_EQ(WlanGetProfile(m_client, &m_iface, u"backroom", nullptr, &xml, &flags, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(zuvo::text::ToUtf8(xml).find("hidden-key"), std::string::npos);
    WlanFreeMemory(xml);
    flags = WLAN_PROFILE_GET_PLAINTEXT_KEY;
    ASSERT_EQ(WlanGetProfile(m_client, &m_iface, u"Backroom", nullptr, &xml, &flags, nullptr), ERROR_SUCCESS);
    EXPECT_NE(zuvo::text::ToUtf8(xml).find("hidden-key"), std::string::npos);
    WlanFreeMemory(xml);
    EXPECT_EQ(WlanDeleteProfile(m_client, &m_iface, u"Backroom", nullptr), ERROR_SUCCESS);
    EXPECT_EQ(WlanDeleteProfile(m_client, &m_iface, u"Backroom", nullptr), ERROR_NOT_FOUND);
}

// The facades name an adapter by its GUID's text, upper case, and find the
// scenario's adapter whatever case its file wrote the GUID in.
TEST_F(MachineTest, AdaptersAreFoundByTheirGuidInAnyCaseAndNamedInUpperCase) {
    // A GUID as given and the text that GuidText must make of it. The pairs cover all zeros, all
    // letters, mixed case and a text that is already in the right form.
    struct Text {
        const char* in;
        const char* named;
    };
    const Text texts[] = {
        {"{00000000-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}"},
        {"{ffffffff-ffff-ffff-ffff-ffffffffffff}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
        {"{01234567-89ab-cdef-0123-456789AbCdEf}", "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
        {kWifiGuid, kWifiGuid},
    };
    for (const Text& t : texts) {
        GUID g{};
        ASSERT_TRUE(ParseGuid(t.in, g)) << t.in;
        EXPECT_EQ(GuidText(g), t.named) << t.in;
    }

    std::string lower = kWifiGuid;
    for (char& c : lower) c = zuvo::text::FoldLower(c);
    // The adapter's GUID is written into the machine in each case in turn, while the client goes
    // on using the same binary GUID.
    for (const std::string& written : {lower, std::string(kWifiGuid)}) {
        ASSERT_TRUE(Update([&](Model& m) {
            FindAdapter(m, kWifiGuid)->guid = written;
            // Drops the scenario's own faults, so the one added further down is the only one that
            // can fire.
            m.faults.clear();
            return true;
        }));
        // Opened on the first pass alone. The second pass changes the GUID's case under a client
        // that is already running.
        if (!m_client) Open();
        WLAN_BSS_LIST* list = nullptr;
        ASSERT_EQ(WlanGetNetworkBssList(m_client, &m_iface, nullptr, dot11_BSS_type_any, FALSE, nullptr, &list),
                  ERROR_SUCCESS)
            << written;
        EXPECT_EQ(list->dwNumberOfItems, 3u) << written;
        WlanFreeMemory(list);
        WLAN_PROFILE_INFO_LIST* profiles = nullptr;
        EXPECT_EQ(WlanGetProfileList(m_client, &m_iface, nullptr, &profiles), ERROR_SUCCESS) << written;
        WlanFreeMemory(profiles);
        // A fault about the adapter, named in the other case, is taken by a
        // call about it, once.
        std::string other = written == lower ? std::string(kWifiGuid) : lower;
        ASSERT_TRUE(Update([&](Model& m) {
            // Limited to one use and to this adapter. The next call must fail with this code and
            // the one after it succeed, which shows both that the GUID matched across case and
            // that the fault was used up.
            m.faults.push_back({"WlanGetNetworkBssList", ERROR_NOT_ENOUGH_MEMORY, 1, other});
            return true;
        }));
        EXPECT_EQ(WlanGetNetworkBssList(m_client, &m_iface, nullptr, dot11_BSS_type_any, FALSE, nullptr, &list),
                  ERROR_NOT_ENOUGH_MEMORY)
            << written;
        ASSERT_EQ(WlanGetNetworkBssList(m_client, &m_iface, nullptr, dot11_BSS_type_any, FALSE, nullptr, &list),
                  ERROR_SUCCESS)
            << written;
        WlanFreeMemory(list);
    }
}

TEST_F(MachineTest, ServiceStoppedNoAdapterAndFailingRegistration) {
    // Runs the tool as a separate process and gives back its exit code, so what it changes can
    // reach this process only through the machine's shared state.
    auto tool = [](std::vector<std::string> args) {
        args.insert(args.begin(), ZUVO_MACHINE_TOOL);
        return zuvo::test::RunProgram(args).exitCode;
    };
    HANDLE h = nullptr;
    DWORD version = 0;
    ASSERT_EQ(tool({"stop-service", "Wlansvc"}), 0);
    EXPECT_EQ(WlanOpenHandle(2, nullptr, &version, &h), ERROR_SERVICE_NOT_ACTIVE);
    ASSERT_EQ(tool({"start-service", "Wlansvc"}), 0);
    // 87 is ERROR_INVALID_PARAMETER. The fault is taken by the first registration, so the second
    // on the same handle succeeds.
    ASSERT_EQ(tool({"fault", "WlanRegisterNotification", "87"}), 0);
    ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &h), ERROR_SUCCESS);
    EXPECT_EQ(WlanRegisterNotification(h, WLAN_NOTIFICATION_SOURCE_ACM, FALSE, Recorder::Callback, &m_recorder, nullptr,
                                       nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WlanRegisterNotification(h, WLAN_NOTIFICATION_SOURCE_ACM, FALSE, Recorder::Callback, &m_recorder, nullptr,
                                       nullptr),
              ERROR_SUCCESS);
    // The tool's exit codes are told apart: 1 for an access point that the machine does not have,
    // 2 for a command with an argument missing, 0 for help.
    EXPECT_EQ(tool({"ap-signal", "02:00:00:00:09:09", "-40"}), 1);
    EXPECT_EQ(tool({"fault", "WlanScan"}), 2);
    EXPECT_EQ(tool({"--help"}), 0);

    // Without its Wi-Fi adapter the machine lists no interface.
    ASSERT_TRUE(Update([](Model& m) {
        // Relies on the scenario listing its Wi-Fi adapter first.
        m.adapters.erase(m.adapters.begin());
        return true;
    }));
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    // No adapter is not an error: the call succeeds with an empty list, which still has to be
    // freed.
    ASSERT_EQ(WlanEnumInterfaces(h, nullptr, &list), ERROR_SUCCESS);
    EXPECT_EQ(list->dwNumberOfItems, 0u);
    WlanFreeMemory(list);
    // TearDown closes only m_client, so this test closes its own handle, and then shows that a
    // closed handle is refused.
    EXPECT_EQ(WlanCloseHandle(h, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(WlanEnumInterfaces(h, nullptr, &list), ERROR_INVALID_HANDLE);
}

TEST_F(MachineTest, OtherManagersAreListedNamedAndEndedOnlyWhileTheyRunTheSameProgram) {
    DWORD ids[4];
    DWORD bytes = 0;
    ASSERT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
    // EnumProcesses reports bytes written, not a count: room for four ids was offered and one was
    // filled.
    ASSERT_EQ(bytes, sizeof(DWORD));
    EXPECT_EQ(ids[0], 4242u);
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE, FALSE, 4242);
    ASSERT_NE(h, nullptr);
    // Lacks the right to terminate, for the refusal checked further down.
    HANDLE readOnly = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 4242);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 99), nullptr);
    WCHAR name[260];
    struct Case {
        // Both name functions share this signature, so one table can drive them.
        DWORD (*get)(HANDLE, void*, LPWSTR, DWORD);
        DWORD size;
        std::u16string expected;
    };
    Case cases[] = {
        {GetModuleBaseNameW, 260, u"WiFiManager.exe"},
        {GetModuleBaseNameW, 5, u"WiFi"},
        {GetModuleFileNameExW, 260, u"C:\\Program Files\\Vendor\\WiFiManager.exe"},
    };
    // The size counts the terminator: with 5, the name is cut to the four characters "WiFi" and
    // the result is 4.
    for (const Case& c : cases) {
        EXPECT_EQ(c.get(h, nullptr, name, c.size), c.expected.size());
        EXPECT_EQ(std::u16string(name), c.expected);
    }
    EXPECT_FALSE(TerminateProcess(readOnly, 0xFFFFFFFFu));
    // Read straight after the failed call, since a later call may change the last error.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A time-out of 0 just asks: WAIT_TIMEOUT means the process is still running after the refused
    // attempt.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    // The id now names another program: the old handle may not end it.
    ASSERT_TRUE(Update([](Model& m) {
        m.processes[0].path = "C:\\Windows\\notepad.exe";
        return true;
    }));
    // This handle does have the right to terminate, so the refusal comes from the changed path
    // alone. A handle stands for the program it was opened on, not for whatever has the id now.
    EXPECT_FALSE(TerminateProcess(h, 0xFFFFFFFFu));
    EXPECT_EQ(Load().processes.size(), 1u);
    // A handle opened after the change refers to the new program, so it may end it. The process
    // then leaves the machine and the handle becomes signalled.
    HANDLE other = OpenProcess(PROCESS_TERMINATE, FALSE, 4242);
    EXPECT_TRUE(TerminateProcess(other, 0xFFFFFFFFu));
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(Load().processes.empty());
    for (HANDLE x : {h, readOnly, other}) EXPECT_TRUE(CloseHandle(x));
}

TEST_F(MachineTest, InterfaceTableReleaseAndRenew) {
    Open();
    ASSERT_EQ(Connect("CoffeeShop", "open", "none", ""), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress("10.1.0.100"));
    ULONG size = 0;
    // The sizing call fails with a different code here than in GetAdaptersInfo, which uses
    // ERROR_BUFFER_OVERFLOW.
    ASSERT_EQ(GetInterfaceInfo(nullptr, &size), ERROR_INSUFFICIENT_BUFFER);
    std::vector<unsigned char> buf(size);
    auto* table = reinterpret_cast<IP_INTERFACE_INFO*>(buf.data());
    ASSERT_EQ(GetInterfaceInfo(table, &size), ERROR_SUCCESS);
    ASSERT_EQ(table->NumAdapters, 2);
    EXPECT_EQ(zuvo::text::ToUtf8(table->Adapter[0].Name), std::string("\\DEVICE\\TCPIP_") + kWifiGuid);
    IP_ADAPTER_INDEX_MAP wifi = table->Adapter[0], unknown = table->Adapter[0];
    // The name stays that of the real adapter and only the index is wrong, so the refusals below
    // show that the index decides.
    unknown.Index = 999;
    struct Step {
        DWORD (*call)(IP_ADAPTER_INDEX_MAP*);
        IP_ADAPTER_INDEX_MAP* map;
        DWORD result;
        const char* address;
    };
    // The order matters, as each step starts from the address the one before it left: renewing has
    // to bring back what the release took, and the steps with the unknown index must leave it
    // alone.
    Step steps[] = {
        {IpReleaseAddress, &wifi, ERROR_SUCCESS, "0.0.0.0"},
        {IpRenewAddress, &wifi, ERROR_SUCCESS, "10.1.0.100"},
        {IpReleaseAddress, &unknown, ERROR_INVALID_PARAMETER, "10.1.0.100"},
        {IpRenewAddress, &unknown, ERROR_INVALID_PARAMETER, "10.1.0.100"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.call(s.map), s.result);
        // Checked without polling: both calls must have done their work by the time they return.
        EXPECT_EQ(WifiAddress(), s.address);
    }
    ASSERT_EQ(WlanDisconnect(m_client, &m_iface, nullptr), ERROR_SUCCESS);
    // With the network gone there is nobody to grant a lease, so a renewal on a valid adapter ends
    // in a time-out rather than a parameter error.
    EXPECT_EQ(IpRenewAddress(&wifi), ERROR_SEM_TIMEOUT);
    MIB_IFROW row{};
    row.dwIndex = wifi.Index;
    ASSERT_EQ(GetIfEntry(&row), ERROR_SUCCESS);
    EXPECT_EQ(row.dwType, IF_TYPE_IEEE80211);
    EXPECT_EQ(row.dwPhysAddrLen, 6u);
    EXPECT_EQ(row.bPhysAddr[5], 0x30);
    row.dwIndex = 999;
    EXPECT_EQ(GetIfEntry(&row), ERROR_INVALID_DATA);
}

TEST_F(MachineTest, ToolChangesAreSeenByTheFacades) {
    Open();
    ASSERT_EQ(Connect("CoffeeShop", "open", "none", ""), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress("10.1.0.100"));
    auto tool = [](std::vector<std::string> args) {
        args.insert(args.begin(), ZUVO_MACHINE_TOOL);
        return zuvo::test::RunProgram(args).exitCode;
    };
    // Each change is made by another process while this client stays connected, and each must show
    // in the next query, without opening the handle again.
    ASSERT_EQ(tool({"drop-lease", kWifiGuid}), 0);
    EXPECT_EQ(WifiAddress(), "0.0.0.0");
    ASSERT_EQ(tool({"ap-signal", "02:00:00:00:01:01", "-83"}), 0);
    ASSERT_EQ(tool({"add-process", "777", "C:\\Tools\\Other.exe"}), 0);
    ASSERT_EQ(tool({"ap-range", "02:00:00:00:03:01", "out"}), 0);
    DOT11_SSID ssid{};
    ssid.uSSIDLength = 10;
    std::memcpy(ssid.ucSSID, "CoffeeShop", 10);
    WLAN_BSS_LIST* list = nullptr;
    ASSERT_EQ(WlanGetNetworkBssList(m_client, &m_iface, &ssid, dot11_BSS_type_any, FALSE, nullptr, &list),
              ERROR_SUCCESS);
    // Checked before the first entry is read below, as an empty list would have none.
    ASSERT_EQ(list->dwNumberOfItems, 1u);
    EXPECT_EQ(list->wlanBssEntries[0].lRssi, -83);
    WlanFreeMemory(list);
    ASSERT_EQ(WlanGetNetworkBssList(m_client, &m_iface, nullptr, dot11_BSS_type_any, FALSE, nullptr, &list),
              ERROR_SUCCESS);
    EXPECT_EQ(list->dwNumberOfItems, 2u);  // the hidden one is out of range
    WlanFreeMemory(list);
    DWORD ids[8], bytes = 0;
    ASSERT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
    // The scenario's own process and the added one; the new id comes second.
    EXPECT_EQ(bytes, 2 * sizeof(DWORD));
    EXPECT_EQ(ids[1], 777u);
    // A new scenario under a running client: its notifications go on numbering
    // from the old machine's, so the client still hears them.
    uint64_t before = Load().nextSeq;
    ASSERT_EQ(tool({"load", ZUVO_SAMPLE_SCENARIO}), 0);
    // Loading must neither restart the numbering nor use up a number itself.
    EXPECT_EQ(Load().nextSeq, before);
    // The loaded scenario replaces the machine, so the profile is stored again before connecting,
    // through the handle opened before the load.
    ASSERT_EQ(Connect("CoffeeShop", "open", "none", ""), ERROR_SUCCESS);
    EXPECT_TRUE(WaitForAddress("10.1.0.100"));
}

TEST(ScenarioTest, BadScenariosAreRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    Case cases[] = {
        {"{", "not JSON"},
        {"[]", "one JSON object"},
        {R"({"accessPoints":[{"ssid":"x","bssid":"nope"}]})", "bad MAC"},
        {R"({"accessPoints":[{"ssid":"x","bssid":"02:00:00:00:00:01","auth":"magic"}]})", "unknown auth"},
        {R"({"accessPoints":[{"ssid":"0123456789012345678901234567890123","bssid":"02:00:00:00:00:01"}]})", "32 bytes"},
        {R"({"adapters":[{"guid":"nobraces","mac":"00:00:00:00:00:01"}]})", "braced"},
    };
    // Each text is refused for one defect, and the message need only contain the given words. The
    // long SSID has 34 characters, two over the limit.
    for (const Case& c : cases) {
        Model m;
        std::string error;
        EXPECT_FALSE(ParseScenario(c.text, m, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
    Model m;
    std::string error;
    // The hex form allows bytes that JSON text could not carry plainly: 00ff41 gives a zero byte,
    // FF and "A". The address with hyphens instead of colons is accepted as well.
    ASSERT_TRUE(ParseScenario(R"({"accessPoints":[{"ssidHex":"00ff41","bssid":"02-00-00-00-00-01"}]})", m, error));
    // The literal is split so that the "A" is not read as part of the \xff escape, and the length
    // of 3 keeps the string from ending at its leading zero byte.
    EXPECT_EQ(m.accessPoints[0].ssid, std::string("\0\xff"
                                                  "A",
                                                  3));  // raw bytes survive
}

TEST(ScenarioTest, AWorldNamesOneServerOrAnHttpsServerApart) {
    struct Case {
        const char* worlds;  // the value of "worlds"
        const char* reason;  // empty: accepted
        WorldServers wispr;  // then: the world "wispr"
    };
    // The accepted servers are all loopback ones, by number or by name. A server elsewhere, a port
    // of 0, a missing half of the pair or an extra key is refused, and the message names the key
    // at fault.
    const Case cases[] = {
        {R"({"wispr": "127.0.0.1:8080"})", "", {"127.0.0.1:8080", ""}},
        {R"({"wispr": {"http": "127.0.0.1:8080", "https": "127.0.0.1:8443"}})",
         "",
         {"127.0.0.1:8080", "127.0.0.1:8443"}},
        {R"({"wispr": {"http": "localhost:80", "https": "[::1]:443"}})", "", {"localhost:80", "[::1]:443"}},
        {R"({"wispr": {"http": "127.0.0.1:8080"}})", "worlds.wispr.https: missing", {}},
        {R"({"wispr": {"https": "127.0.0.1:8443"}})", "worlds.wispr.http: missing", {}},
        {R"({"wispr": {"http": "127.0.0.1:8080", "https": "192.0.2.1:443"}})", "worlds.wispr.https", {}},
        {R"({"wispr": {"http": "127.0.0.1:8080", "https": "127.0.0.1:0"}})", "worlds.wispr.https", {}},
        {R"({"wispr": {"http": "192.0.2.1:80", "https": "127.0.0.1:8443"}})", "worlds.wispr", {}},
        {R"({"wispr": {"http": "127.0.0.1:8080", "https": "127.0.0.1:8443", "ftp": "127.0.0.1:21"}})",
         "worlds.wispr.ftp: unknown key",
         {}},
        {R"({"wispr": 8080})", "worlds.wispr", {}},
        {R"({"none": {"http": "127.0.0.1:8080", "https": "127.0.0.1:8443"}})", "\"none\" has no uplink", {}},
    };
    for (const Case& c : cases) {
        Model m;
        std::string error;
        bool ok = ParseScenario(std::string(R"({"worlds": )") + c.worlds + "}", m, error);
        // An empty reason marks a case that must be accepted, so acceptance and refusal are
        // checked in one comparison.
        EXPECT_EQ(ok, !*c.reason) << c.worlds << " -> " << error;
        if (!ok) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.worlds << " -> " << error;
            continue;
        }
        EXPECT_EQ(m.worlds.at("wispr"), c.wispr) << c.worlds;
        // The state file gives the same world back, in the plain form when
        // it has one server.
        Model again;
        std::string text = StateFileText(m);
        ASSERT_TRUE(ParseScenario(text, again, error)) << text << " -> " << error;
        // Compares all the worlds, not just "wispr", so writing the state file can neither lose
        // nor add one.
        EXPECT_EQ(again.worlds, m.worlds) << text;
        // Compares two yes-or-no values: the text has an "https" key exactly when the case names a
        // second server.
        EXPECT_EQ(text.find(R"("https")") != std::string::npos, !c.wispr.https.empty()) << text;
    }
}

// The user args[0] asks for the stored profile's key in clear: 0 when it
// gets the protected form, 5 when the key itself.
ZUVO_CHILD_ROLE(machine_profile_reader) {
    // Comes first so that everything after it is done with the member's rights. Each failing step
    // returns its own number, so the exit code the parent sees tells how far the child got.
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    HANDLE client = nullptr;
    DWORD version = 0;
    if (WlanOpenHandle(2, nullptr, &version, &client) != ERROR_SUCCESS) return 2;
    GUID iface{};
    if (!ParseGuid(kWifiGuid, iface)) return 3;
    LPWSTR xml = nullptr;
    DWORD flags = WLAN_PROFILE_GET_PLAINTEXT_KEY;
    if (WlanGetProfile(client, &iface, u"HomeNet", nullptr, &xml, &flags, nullptr) != ERROR_SUCCESS) return 4;
    const std::string doc = zuvo::text::ToUtf8(xml);
    WlanFreeMemory(xml);
    WlanCloseHandle(client, nullptr);
    // Checked before the marker, so a document that held both the key and the marker would still
    // count as showing the key.
    if (doc.find("correct horse") != std::string::npos) return 5;
    return doc.find("<protected>true</protected>") != std::string::npos ? 0 : 6;
}

// Built on the plain root fixture, not on MachineTest, so the test loads the scenario and opens
// and closes its client itself.
class MachineMembers : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {};

TEST_F(MachineMembers, AProfilesKeyInClearIsForRootAndTheRootsOwnerAloneOthersGetItProtected) {
    std::string error;
    ASSERT_TRUE(LoadScenario(ZUVO_SAMPLE_SCENARIO, error)) << error;
    HANDLE client = nullptr;
    DWORD version = 0, reason = 0;
    ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &client), ERROR_SUCCESS);
    GUID iface{};
    ASSERT_TRUE(ParseGuid(kWifiGuid, iface));
    const std::u16string home = ProfileXml("HomeNet", "WPA2PSK", "AES", "correct horse", false);
    ASSERT_EQ(WlanSetProfile(client, &iface, 0, home.c_str(), nullptr, TRUE, nullptr, &reason), ERROR_SUCCESS);
    LPWSTR xml = nullptr;
    DWORD flags = WLAN_PROFILE_GET_PLAINTEXT_KEY;
    ASSERT_EQ(WlanGetProfile(client, &iface, u"HomeNet", nullptr, &xml, &flags, nullptr), ERROR_SUCCESS);
    // The control for the children below: the same request from this user does get the key in
    // clear.
    EXPECT_NE(zuvo::text::ToUtf8(xml).find("<keyMaterial>correct horse</keyMaterial>"), std::string::npos);
    WlanFreeMemory(xml);
    WlanCloseHandle(client, nullptr);
    // The keys are in a file of root and the root's owner alone; the state
    // file the members read holds none (as text or as hex).
    const std::string dir = m_root.Path() + "/machine";
    struct stat keys {};
    ASSERT_EQ(stat((dir + "/keys.json").c_str(), &keys), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(keys.st_mode & 0777, 0600u);
    std::ifstream in(dir + "/state.json");
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable or missing file would give an empty string, and both searches below would then
    // pass without having checked anything.
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(state.find("correct horse"), std::string::npos);
    EXPECT_EQ(state.find("636f727265637420686f727365"), std::string::npos);
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        // Runs in a process of its own because the role changes its user, which must not happen to
        // the test itself.
        zuvo::test::ChildProcess reader("machine_profile_reader", {member});
        EXPECT_EQ(reader.Wait(), 0);
    }
}

}  // namespace
