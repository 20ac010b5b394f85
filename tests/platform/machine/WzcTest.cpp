// The Wireless Zero Configuration service's client library and the Wi-Fi
// adapters' network drivers of the simulated machine: loading by name, the
// version that decides the interface record, the preferred list with its
// connect marks and key check, the driver's 802.11 queries, errors and
// injected faults.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/FileApi.h"
#include "platform/MachineModel.h"
#include "platform/Module.h"
#include "platform/Ndis.h"
#include "platform/Services.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "platform/VersionRecord.h"
#include "platform/WinError.h"
#include "platform/Wzc.h"

namespace {

using namespace zuvo::sim;

// This must equal the GUID of the "wifi" adapter in the scenario below, because both the service
// calls and the device path find the adapter by it.
constexpr const char16_t* kWifi = u"{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";

// The order of the access points matters, since tests compare the visible list and the driver's
// list by position. OldNet's key is 26 hex digits, that is the 13 bytes 1 to 13 that the WEP test
// fills in by hand. The version string is checked part by part by the version resource test.
constexpr const char* kWzcScenario = R"({
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi", "mac": "00:1b:77:10:20:30"},
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired", "mac": "00:1b:21:40:50:60"}
  ],
  "accessPoints": [
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:01", "rssi": -48, "auth": "open", "cipher": "none"},
    {"ssid": "HomeNet", "bssid": "02:00:00:00:02:01", "rssi": -55, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "correct horse"},
    {"ssid": "OldNet", "bssid": "02:00:00:00:04:01", "rssi": -65, "auth": "open", "cipher": "wep",
     "key": "0102030405060708090a0b0c0d"},
    {"ssid": "Backroom", "bssid": "02:00:00:00:03:01", "rssi": -70, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "hidden-key", "hidden": true}
  ],
  "services": [{"name": "Dhcp"}, {"name": "WZCSVC"}],
  "wzc": {"version": "5.1.2600.2180"}
})";

void LoadText(const std::string& root, const std::string& text) {
    std::string path = root + "/scenario.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadScenario reads the file.
    std::ofstream(path) << text;
    std::string error;
    // A failed ASSERT returns from this helper only. The caller carries on, with the failure
    // recorded.
    ASSERT_TRUE(LoadScenario(path, error)) << error;
}

// The library as a client sees it: the entry points looked up by name.
struct Library {
    // The load runs when the fixture object is constructed, so before SetUp writes the scenario. A
    // failed load leaves null here, which SetUp checks.
    HMODULE module = LoadLibraryW(WZC_LIBRARY_NAME);
    // The cast is unchecked, so F must be the function pointer type that belongs to `name`. A name
    // that is not exported gives a null pointer.
    template <class F>
    F Get(const char* name) {
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }
    ~Library() {
        if (module) FreeLibrary(module);
    }
};

class WzcTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        LoadText(m_root.Path(), kWzcScenario);
        ASSERT_NE(m_lib.module, nullptr);
        query = m_lib.Get<PFN_WZCQueryInterface>("WZCQueryInterface");
        set = m_lib.Get<PFN_WZCSetInterface>("WZCSetInterface");
        release = m_lib.Get<PFN_WZCDeleteIntfObj>("WZCDeleteIntfObj");
        password2Key = m_lib.Get<PFN_WZCPassword2Key>("WZCPassword2Key");
        // A fatal failure in SetUp keeps the test body from running, so tests can call these four
        // pointers without checking them.
        ASSERT_TRUE(query && set && release && password2Key);
    }

    // Gives a zeroed record with only the GUID set, so no list pointer or flag from an earlier
    // call is carried over. The GUID pointer aims into m_guid's own buffer, so the record must not
    // outlive the fixture.
    INTF_ENTRY Record() {
        INTF_ENTRY e{};
        e.p.wszGuid = m_guid.data();
        return e;
    }

    static WZC_WLAN_CONFIG Network(const std::string& ssid, ULONG privacy) {
        WZC_WLAN_CONFIG c{};
        c.Length = sizeof c;
        c.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
        // The SSID is counted, not null-terminated, and must fit the fixed array, as its length is
        // not checked here.
        std::memcpy(c.Ssid.Ssid, ssid.data(), ssid.size());
        c.Privacy = privacy;
        c.InfrastructureMode = 1;
        return c;
    }

    // Sets the preferred list to `nets` with the one at `index` marked to connect.
    DWORD SetPreferred(std::vector<WZC_WLAN_CONFIG> nets, ULONG index) {
        // `nets` is a copy, so the mark never reaches the caller's configs and they can be reused
        // unmarked. An index past the end marks nothing but is still written to the list header;
        // the disconnect case relies on this with index 5 for two networks.
        if (index < nets.size()) nets[index].dwCtlFlags |= WZC_NET_CONNECT;
        // The list is one flat block: the item count at offset 0, the index at 4, and the configs
        // packed from 8 on.
        std::vector<uint8_t> list(WZC_CONFIG_LIST_HEADER + nets.size() * sizeof(WZC_WLAN_CONFIG));
        ULONG count = static_cast<ULONG>(nets.size());
        std::memcpy(list.data(), &count, 4);
        std::memcpy(list.data() + 4, &index, 4);
        std::memcpy(list.data() + 8, nets.data(), nets.size() * sizeof(WZC_WLAN_CONFIG));
        INTF_ENTRY e = Record();
        // The vector owns this memory, so the record is not handed to `release` afterwards.
        e.p.preferred = list.data();
        e.preferredSize = static_cast<DWORD>(list.size());
        DWORD out = 0;
        DWORD err = set(nullptr, WZC_INTF_PREFERRED_LIST, &e, &out);
        // The flags that took effect are checked only on success. An error goes back to the
        // caller, which may be expecting it.
        if (!err) {
            EXPECT_EQ(out, WZC_INTF_PREFERRED_LIST);
        }
        return err;
    }

    // The SSID the driver reports, or "" when not associated.
    std::string DriverSsid() {
        std::u16string path = u"\\\\.\\" + m_guid;
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        // The query's input buffer is just the 4-byte OID; the answer comes back in the output
        // buffer.
        ULONG oid = OID_802_11_SSID;
        NDIS_802_11_SSID s{};
        DWORD got = 0;
        BOOL ok = DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, &s, sizeof s, &got, nullptr);
        // Read before CloseHandle, which could overwrite the last error.
        DWORD err = GetLastError();
        CloseHandle(h);
        if (!ok) {
            // Not being associated must show as this error. Any other failure also returns "", but
            // is recorded as a test failure first.
            EXPECT_EQ(err, ERROR_GEN_FAILURE);
            return "";
        }
        EXPECT_EQ(got, sizeof s);
        return std::string(reinterpret_cast<char*>(s.Ssid), s.SsidLength);
    }

    // A writable copy of kWifi, because the record and the EAPOL calls take a non-const string
    // pointer.
    std::u16string m_guid = kWifi;
    Library m_lib;
    // These pointers lead into the loaded module and are valid only while m_lib holds it.
    PFN_WZCQueryInterface query = nullptr;
    PFN_WZCSetInterface set = nullptr;
    PFN_WZCDeleteIntfObj release = nullptr;
    PFN_WZCPassword2Key password2Key = nullptr;
};

TEST_F(WzcTest, LibraryLoadsByNameWithItsVersionAndMissingPiecesFailAsInjected) {
    const char* names[] = {"MIDL_user_allocate",         "MIDL_user_free",  "WZCEnumInterfaces",
                           "WZCQueryInterface",          "WZCSetInterface", "WZCRefreshInterface",
                           "WZCDeleteIntfObj",           "WZCPassword2Key", "WZCEapolGetInterfaceParams",
                           "WZCEapolSetInterfaceParams", "WZCQueryContext", "WZCSetContext"};
    for (const char* n : names) EXPECT_NE(GetProcAddress(m_lib.module, n), nullptr) << n;
    EXPECT_EQ(GetProcAddress(m_lib.module, "WZCNoSuchCall"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // The version resource of the library, as the version functions read it.
    DWORD handle = 0;
    // The size is asked for first, because the caller supplies the buffer for the version block.
    DWORD size = GetFileVersionInfoSizeW(WZC_LIBRARY_NAME, &handle);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(WZC_LIBRARY_NAME, 0, size, block.data()));
    void* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &fixed, &len));
    // Each half packs two parts, the higher one in the upper 16 bits: 5.1 gives 0x00050001, and
    // 2600.2180 gives 2600 shifted left by 16, plus 2180.
    EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS, 0x00050001u);
    EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionLS, (2600u << 16) | 2180u);

    Update([](Model& m) {
        // A fault holds the call's name, the error and how many times it strikes. This load fails
        // even though m_lib already has the library loaded.
        m.faults.push_back({"LoadLibraryW(wzcsapi.dll)", ERROR_MOD_NOT_FOUND, 1});
        m.faults.push_back({"wzcsapi.dll!WZCSetContext", 1, 1});
        return true;
    });
    EXPECT_EQ(LoadLibraryW(WZC_LIBRARY_NAME), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(m_lib.module, "WZCSetContext"), nullptr);
    EXPECT_NE(GetProcAddress(m_lib.module, "WZCSetContext"), nullptr);  // the fault was taken once
    // The load fault is used up by now, so this failure comes from the unknown name itself.
    EXPECT_EQ(LoadLibraryW(u"libno-such-library.so"), nullptr);
}

TEST_F(WzcTest, OlderVersionExchangesTheShorterRecord) {
    // The library is already loaded here, so the record layout must follow the version set in the
    // model at the time of the call, not at load.
    Update([](Model& m) {
        m.wzc.version = "5.1.0.2600";
        return true;
    });
    INTF_ENTRY_OLD old{};
    old.p.wszGuid = m_guid.data();
    DWORD out = 0;
    // The cast only satisfies the signature. With the older version set, the library fills the
    // memory as INTF_ENTRY_OLD, and reading it through the newer type would misplace fields.
    ASSERT_EQ(query(nullptr, WZC_INTF_CTL_MANAGED | WZC_INTF_VISIBLE_LIST, reinterpret_cast<INTF_ENTRY*>(&old), &out),
              ERROR_SUCCESS);
    EXPECT_EQ(out, WZC_INTF_CTL_MANAGED | WZC_INTF_VISIBLE_LIST);
    // An adapter is managed unless told otherwise; the scenario sets nothing about it.
    EXPECT_EQ(old.dwCtlFlags, WZC_INTF_CTL_MANAGED);
    ASSERT_NE(old.p.visible, nullptr);
    EXPECT_EQ(old.visibleSize, WZC_CONFIG_LIST_HEADER + 4 * sizeof(WZC_WLAN_CONFIG));
    release(reinterpret_cast<INTF_ENTRY*>(&old));
    // Release also clears the pointer, so the record keeps no address of a freed list.
    EXPECT_EQ(old.p.visible, nullptr);
}

TEST_F(WzcTest, VisibleListShowsTheAirWithPrivacyAuthAndKind) {
    INTF_ENTRY e = Record();
    DWORD out = 0;
    ASSERT_EQ(query(nullptr, WZC_INTF_VISIBLE_LIST, &e, &out), ERROR_SUCCESS);
    // Checked before the loop so that reading four configs stays inside the returned block.
    ASSERT_EQ(e.visibleSize, WZC_CONFIG_LIST_HEADER + 4 * sizeof(WZC_WLAN_CONFIG));
    auto* list = reinterpret_cast<WZC_802_11_CONFIG_LIST*>(e.p.visible);
    ASSERT_EQ(list->NumberOfItems, 4u);
    // Rows follow the scenario's order. Cipher "none" reads as privacy 1, "wep" as 0 and "ccmp" as
    // 6; auth "open" reads as 0 and "wpa2-psk" as 7. The hidden network is still listed with its
    // signal and security, but with an empty SSID.
    struct Want {
        const char* ssid;
        ULONG privacy, auth;
        LONG rssi;
    } want[] = {{"CoffeeShop", 1, 0, -48}, {"HomeNet", 6, 7, -55}, {"OldNet", 0, 0, -65}, {"", 6, 7, -70}};
    for (int i = 0; i < 4; ++i) {
        const WZC_WLAN_CONFIG& c = list->Config[i];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.Ssid.Ssid), c.Ssid.SsidLength), want[i].ssid);
        EXPECT_EQ(c.Privacy, want[i].privacy) << i;
        EXPECT_EQ(c.AuthenticationMode, want[i].auth) << i;
        EXPECT_EQ(c.Rssi, want[i].rssi) << i;
        EXPECT_EQ(c.InfrastructureMode, 1u);
    }
    release(&e);
}

TEST_F(WzcTest, ConnectMarkJoinsWithTheRightKeyOnlyAndDisconnectMarkLeaves) {
    WZC_WLAN_CONFIG wpa = Network("HomeNet", 6);
    wpa.AuthenticationMode = 7;
    wpa.dwCtlFlags = WZC_NET_KEY_PRESENT | WZC_NET_KEY_HEX;
    // WPA derives the key from both passphrase and SSID, so the config must carry its SSID before
    // this call. The result is a 256-bit key, hence 32 bytes.
    ASSERT_EQ(password2Key(&wpa, "wrong horse"), ERROR_SUCCESS);
    EXPECT_EQ(wpa.KeyLength, 32u);
    // Setting the list succeeds even with a wrong key. The failed join shows only in what the
    // driver reports.
    ASSERT_EQ(SetPreferred({wpa}, 0), ERROR_SUCCESS);
    EXPECT_EQ(DriverSsid(), "");

    ASSERT_EQ(password2Key(&wpa, "correct horse"), ERROR_SUCCESS);
    ASSERT_EQ(SetPreferred({wpa}, 0), ERROR_SUCCESS);
    EXPECT_EQ(DriverSsid(), "HomeNet");

    // WEP by its 13 key bytes; joining it leaves HomeNet.
    WZC_WLAN_CONFIG wep = Network("OldNet", 0);
    // Without WZC_NET_KEY_HEX, the 13 bytes are given directly. The loop writes 1 to 13, matching
    // OldNet's key in the scenario.
    wep.dwCtlFlags = WZC_NET_KEY_PRESENT;
    wep.KeyLength = 13;
    for (int i = 0; i < 13; ++i) wep.KeyMaterial[i] = static_cast<BYTE>(i + 1);
    // Only `wep` gets the connect mark; `wpa` is unmarked because SetPreferred marked copies of it
    // earlier.
    ASSERT_EQ(SetPreferred({wep, wpa}, 0), ERROR_SUCCESS);
    EXPECT_EQ(DriverSsid(), "OldNet");

    // The preferred list reads back as set.
    INTF_ENTRY e = Record();
    DWORD out = 0;
    ASSERT_EQ(query(nullptr, WZC_INTF_PREFERRED_LIST | WZC_INTF_SSID, &e, &out), ERROR_SUCCESS);
    EXPECT_EQ(out, WZC_INTF_PREFERRED_LIST | WZC_INTF_SSID);
    ASSERT_EQ(e.preferredSize, WZC_CONFIG_LIST_HEADER + 2 * sizeof(WZC_WLAN_CONFIG));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e.p.ssid), e.ssidLength), "OldNet");
    auto* list = reinterpret_cast<WZC_802_11_CONFIG_LIST*>(e.p.preferred);
    // The second entry is HomeNet, so the order and the key length survive the round trip.
    EXPECT_EQ(list->Config[1].KeyLength, 32u);
    release(&e);

    // Index 5 lies outside the two-entry list, so no connect mark is added beside the disconnect
    // mark.
    wep.dwCtlFlags |= WZC_NET_DISCONNECT;
    ASSERT_EQ(SetPreferred({wep, wpa}, 5), ERROR_SUCCESS);
    EXPECT_EQ(DriverSsid(), "");
    e = Record();
    ASSERT_EQ(query(nullptr, WZC_INTF_SSID | WZC_INTF_ENCRYPTION, &e, &out), ERROR_SUCCESS);
    EXPECT_EQ(out, WZC_INTF_ENCRYPTION);  // no SSID while not associated
    release(&e);
}

TEST_F(WzcTest, BadRequestsAndAStoppedServiceFailWithTheirErrors) {
    INTF_ENTRY e = Record();
    DWORD out = 0;
    // The header announces one config, but the 100 bytes after it are too few to hold one.
    std::vector<uint8_t> shortList(WZC_CONFIG_LIST_HEADER + 100);
    ULONG count = 1;
    std::memcpy(shortList.data(), &count, 4);
    e.p.preferred = shortList.data();
    e.preferredSize = static_cast<DWORD>(shortList.size());
    EXPECT_EQ(set(nullptr, WZC_INTF_PREFERRED_LIST, &e, &out), ERROR_INVALID_PARAMETER);

    // No adapter in the scenario has this GUID. The service returns the error directly, while
    // CreateFileW reports the same one through GetLastError.
    std::u16string unknown = u"{00000000-0000-0000-0000-000000000000}";
    INTF_ENTRY other{};
    other.p.wszGuid = unknown.data();
    EXPECT_EQ(query(nullptr, WZC_INTF_CTL_MANAGED, &other, &out), ERROR_FILE_NOT_FOUND);
    std::u16string path = u"\\\\.\\" + unknown;
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    WZC_WLAN_CONFIG c = Network("HomeNet", 6);
    // A WPA passphrase has 8 to 63 characters; this one has 5.
    EXPECT_EQ(password2Key(&c, "short"), ERROR_INVALID_PARAMETER);

    Update([](Model& m) {
        // The injected code comes back unchanged. The first query uses the fault up, so the next
        // failure is due to the stopped service alone.
        m.faults.push_back({"WZCQueryInterface", 59, 1});
        return true;
    });
    EXPECT_EQ(query(nullptr, WZC_INTF_CTL_MANAGED, &e, &out), 59u);
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"WZCSVC", 1));
    EXPECT_EQ(query(nullptr, WZC_INTF_CTL_MANAGED, &e, &out), RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(WzcTest, EnumerationManagementEapolAndTimers) {
    auto enumerate = m_lib.Get<PFN_WZCEnumInterfaces>("WZCEnumInterfaces");
    auto midlFree = m_lib.Get<PFN_MIDL_user_free>("MIDL_user_free");
    INTFS_KEY_TABLE table{};
    ASSERT_EQ(enumerate(nullptr, &table), ERROR_SUCCESS);
    ASSERT_EQ(table.dwNumIntfs, 1u);  // the wired adapter is not a wireless interface
    EXPECT_EQ(std::u16string(table.pIntfs[0].wszGuid), kWifi);
    // Each GUID string is an allocation of its own and is freed before the table that holds its
    // pointer.
    midlFree(table.pIntfs[0].wszGuid);
    midlFree(table.pIntfs);

    INTF_ENTRY e = Record();
    DWORD out = 0;
    // The flags argument selects what to change, and the record supplies the value, here zero from
    // Record().
    ASSERT_EQ(set(nullptr, WZC_INTF_CTL_MANAGED, &e, &out), ERROR_SUCCESS);  // flag clear: not managed
    ASSERT_EQ(query(nullptr, WZC_INTF_ALL_CTL_FLAGS, &e, &out), ERROR_SUCCESS);
    EXPECT_EQ(out, WZC_INTF_ALL_CTL_FLAGS);
    EXPECT_EQ(e.dwCtlFlags & WZC_INTF_CTL_MANAGED, 0u);

    auto getEapol = m_lib.Get<PFN_WZCEapolGetInterfaceParams>("WZCEapolGetInterfaceParams");
    auto setEapol = m_lib.Get<PFN_WZCEapolSetInterfaceParams>("WZCEapolSetInterfaceParams");
    EAPOL_INTF_PARAMS p{};
    // The SSID in the structure selects the network whose settings are read or written.
    p.dwSizeOfSSID = 6;
    std::memcpy(p.bSSID, "OldNet", 6);
    ASSERT_EQ(getEapol(nullptr, m_guid.data(), &p), ERROR_SUCCESS);
    EXPECT_EQ(p.dwEapFlags & EAPOL_ENABLED, EAPOL_ENABLED);
    p.dwEapFlags &= ~EAPOL_ENABLED;
    ASSERT_EQ(setEapol(nullptr, m_guid.data(), &p), ERROR_SUCCESS);
    // Set again before reading back, so that a cleared flag can only come from the stored settings
    // and not from what was left in `p`.
    p.dwEapFlags = EAPOL_ENABLED;
    ASSERT_EQ(getEapol(nullptr, m_guid.data(), &p), ERROR_SUCCESS);
    EXPECT_EQ(p.dwEapFlags & EAPOL_ENABLED, 0u);

    auto setContext = m_lib.Get<PFN_WZCSetContext>("WZCSetContext");
    // Five different values, so that timers stored in the wrong order would show up.
    WZC_CONTEXT ctx{WZC_CONTEXT_ALL_TIMERS, 1, 2, 3, 4, 5};
    ASSERT_EQ(setContext(nullptr, WZC_CONTEXT_ALL_TIMERS, &ctx, &out), ERROR_SUCCESS);
    EXPECT_EQ(out, WZC_CONTEXT_ALL_TIMERS);
    // Reads the model directly, which proves the call changed the machine's state and not just its
    // own output.
    EXPECT_EQ(Load().wzc.timers, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(WzcTest, DriverAnswersTheAssociationAndTheBssidListWithItsErrors) {
    std::u16string path = u"\\\\.\\" + m_guid;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD got = 0;
    ULONG oid = OID_802_11_BSSID;
    BYTE bssid[6];
    // The same handle is used before and after joining, so answers must follow the current
    // association, not the one at opening.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, bssid, 6, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);  // not associated

    // CoffeeShop is open, so it is joined without a key.
    ASSERT_EQ(SetPreferred({Network("CoffeeShop", 1)}, 0), ERROR_SUCCESS);
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, bssid, 6, &got, nullptr));
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(MacText(Mac{bssid[0], bssid[1], bssid[2], bssid[3], bssid[4], bssid[5]}), MacText(Mac{2, 0, 0, 0, 1, 1}));
    oid = OID_802_11_RSSI;
    LONG rssi = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, &rssi, 4, &got, nullptr));
    EXPECT_EQ(rssi, -48);

    oid = OID_802_11_BSSID_LIST;
    // Room for the 4-byte count and exactly four entries, which the driver must fill completely.
    std::vector<uint8_t> buf(4 + 4 * sizeof(NDIS_WLAN_BSSID));
    // The buffer is larger, but only 100 bytes are declared, too few for the four entries.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, buf.data(), 100, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, buf.data(), static_cast<DWORD>(buf.size()),
                                &got, nullptr));
    EXPECT_EQ(got, buf.size());
    auto* list = reinterpret_cast<NDIS_802_11_BSSID_LIST*>(buf.data());
    EXPECT_EQ(list->NumberOfItems, 4u);
    EXPECT_EQ(list->Bssid[0].Length, sizeof(NDIS_WLAN_BSSID));
    EXPECT_EQ(list->Bssid[3].Ssid.SsidLength, 0u);  // hidden

    oid = 0x12345678;
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, buf.data(), 100, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // The OID is still the unknown one, yet the error differs: an input shorter than 4 bytes is
    // rejected before the OID is looked at.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 2, buf.data(), 100, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    Update([](Model& m) {
        m.faults.push_back({"DeviceIoControl", ERROR_INVALID_HANDLE, 1});
        return true;
    });
    // A known OID on an open handle, so only the injected fault can make this call fail.
    oid = OID_802_11_SSID;
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, buf.data(), 100, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(h));
    // The fault is spent, so this failure, with the same error, comes from the closed handle.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, buf.data(), 100, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
