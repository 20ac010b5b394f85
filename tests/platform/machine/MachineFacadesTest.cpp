// The facades the adapter libraries use beside the WLAN API: Network
// Connections (enabling and disabling adapters), the extended interface
// rows, and starting programs over the simulated process table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "platform/Com.h"
#include "platform/IpHelper.h"
#include "platform/MachineModel.h"
#include "platform/MachineRoot.h"
#include "platform/NetConnections.h"
#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/WinError.h"
#include "platform/Wlan.h"

namespace {

using namespace zuvo::sim;

// Each test writes the JSON world below to disk, loads it through LoadScenario and then drives the
// Windows-style calls against that model. After a call the test reads the model again with Load or
// Snapshot, or asks a second facade, so a change made through one interface has to show in
// another. ListConnections, StatusOf and RunCommandLine hold the COM and process boilerplate,
// including who releases what. Several tests find adapters by position, so the order of the
// scenario's adapters is part of what they rely on. Steps inside a test build on one another and
// cannot be reordered freely.
constexpr const char* kFacadesWifiGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";

// A Wi-Fi adapter associated with a lease, a wired one with a lease, a
// connected modem, a virtual adapter and a disabled wired adapter.
constexpr const char* kScenario = R"({
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi", "mac": "00:1b:77:10:20:30",
     "state": 3, "bssid": "02:00:00:00:01:01", "ssid": "Cafe", "ip": "10.1.0.100", "gateway": "10.1.0.1",
     "dhcpServer": "10.1.0.1", "rx": 1000, "tx": 2000},
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired", "mac": "00:1b:21:40:50:60",
     "ip": "192.168.5.7", "gateway": "192.168.5.1", "dhcpServer": "192.168.5.1"},
    {"guid": "{11111111-2222-3333-4444-555555555555}", "kind": "cellular", "mac": "00:1b:21:40:50:61"},
    {"guid": "{22222222-2222-3333-4444-555555555555}", "kind": "virtual", "mac": "00:1b:21:40:50:62"},
    {"guid": "{33333333-2222-3333-4444-555555555555}", "kind": "wired", "mac": "00:1b:21:40:50:63",
     "enabled": false}
  ],
  "accessPoints": [{"ssid": "Cafe", "bssid": "02:00:00:00:01:01", "ip": "10.1.0.100", "gateway": "10.1.0.1"}],
  "arp": {"10.1.0.1": "02:00:00:00:01:01", "192.168.5.1": "02:00:00:00:05:01"},
  "processes": [{"pid": 4242, "path": "C:\\Program Files\\Vendor\\WiFiManager.exe"}],
  "programs": ["C:\\Tools\\Helper.exe"]
})";

class FacadesTest : public zuvo::test::MachineRootTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a model that
    // did not load.
    void SetUp() override {
        std::string path = m_root.Path() + "/scenario.json";
        // The stream is a temporary that dies at the end of this statement, which flushes and
        // closes the file before LoadScenario opens it.
        std::ofstream(path) << kScenario;
        std::string error;
        ASSERT_TRUE(LoadScenario(path, error)) << error;
    }

    // The result refers into the model passed in, so that model must outlive it. Passing Load()
    // directly works where a field is read in the same expression; a reference kept longer needs a
    // named Model. An unknown GUID gives a default Adapter instead of a failure, so a mistyped
    // GUID shows up as default field values.
    static const Adapter& AdapterOf(const Model& m, const std::string& guid) {
        for (auto& a : m.adapters)
            if (a.guid == guid) return a;
        // Static, so the reference returned for an unknown GUID stays valid after the call.
        static Adapter none;
        return none;
    }
};

// Every connection the manager lists, as GUID text -> connection.
struct Connections {
    // Each pointer carries one reference, which the destructor gives back. Pass the struct by
    // reference: a copy would hold the same pointers and release them a second time.
    std::vector<std::pair<std::string, INetConnection*>> items;
    ~Connections() {
        for (auto& [guid, c] : items) c->Release();
    }
};

// Needs COM initialised on the calling thread. It returns void because the ASSERT macros require
// that, and a failed ASSERT leaves only this function, so the caller must still check how many
// items it got.
void ListConnections(Connections& out) {
    INetConnectionManager* manager = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ConnectionManager, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_NO_CODE_DOWNLOAD,
                               IID_INetConnectionManager, reinterpret_cast<void**>(&manager)),
              S_OK);
    IEnumNetConnection* list = nullptr;
    ASSERT_EQ(manager->EnumConnections(NCME_DEFAULT, &list), S_OK);
    // The enumerator holds what it needs by itself, so the manager can go before the listing
    // starts.
    manager->Release();
    INetConnection* c = nullptr;
    ULONG fetched = 0;
    // Asking for one item at a time, Next returns S_OK while there is one and another code at the
    // end, with the fetched count then at zero, as checked after the loop.
    while (list->Next(1, &c, &fetched) == S_OK) {
        NETCON_PROPERTIES* p = nullptr;
        EXPECT_EQ(c->GetProperties(&p), S_OK);
        // A GUID in braces takes 38 characters, and the terminator makes 39. StringFromGUID2
        // counts the terminator in its result and returns 0 when the buffer is too small.
        WCHAR text[39];
        EXPECT_EQ(StringFromGUID2(p->guidId, text, 39), 39);
        // There is no Release here because the reference from Next passes to the list.
        out.items.push_back({zuvo::text::ToUtf8(text), c});
        // The caller owns the property block and both strings in it. The strings go first, since
        // their pointers are read from the block.
        CoTaskMemFree(p->pszwName);
        CoTaskMemFree(p->pszwDeviceName);
        CoTaskMemFree(p);
    }
    EXPECT_EQ(fetched, 0u);
    list->Release();
}

// Asks the connection for fresh properties on each call, so the same pointer can be checked before
// and after a change. A failed query gives NCS_HARDWARE_NOT_PRESENT, a status no test here
// expects, so it fails the comparison at the caller.
NETCON_STATUS StatusOf(INetConnection* c) {
    NETCON_PROPERTIES* p = nullptr;
    if (c->GetProperties(&p) != S_OK) return NCS_HARDWARE_NOT_PRESENT;
    // Copied out before the block that holds it is freed.
    NETCON_STATUS s = p->Status;
    CoTaskMemFree(p->pszwName);
    CoTaskMemFree(p->pszwDeviceName);
    CoTaskMemFree(p);
    return s;
}

TEST_F(FacadesTest, TheConnectionsManagerIsMadeOnlyOnAnInitialisedThreadForItsOwnInterface) {
    void* object = nullptr;
    // Has to come before CoInitialize, as it checks the refusal on a thread that has not joined
    // COM.
    EXPECT_EQ(
        CoCreateInstance(CLSID_ConnectionManager, nullptr, CLSCTX_LOCAL_SERVER, IID_INetConnectionManager, &object),
        CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // CoInitialize already chose the apartment-threaded model. Asking for it again succeeds with
    // S_FALSE and counts as a second initialisation, while asking for the other model fails and
    // adds nothing to the count.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // The class is known here but the interface belongs to a single connection, not to the
    // manager, so the answer is E_NOINTERFACE and the output stays null.
    EXPECT_EQ(CoCreateInstance(CLSID_ConnectionManager, nullptr, CLSCTX_LOCAL_SERVER, IID_INetConnection, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // An interface id passed as the class id names no registered class, which is a different error
    // from a known class lacking an interface.
    EXPECT_EQ(CoCreateInstance(IID_INetConnection, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    // Two calls balance the two successful initialisations; the refused one needs none.
    CoUninitialize();
    CoUninitialize();
}

TEST_F(FacadesTest, DisablingTheWifiConnectionDropsItsAssociationAndLeaseAndEnablingBringsItBackUnjoined) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        // The inner block makes the connections release their references before CoUninitialize
        // runs.
        Connections all;
        ListConnections(all);
        ASSERT_EQ(all.items.size(), 5u);  // disabled adapters are listed too
        struct Expect {
            const char* guid;
            NETCON_STATUS status;
        };
        // Two of the five adapters are left out of this table. The disabled wired one must be
        // listed and read as disconnected, not be missing.
        Expect before[] = {{kFacadesWifiGuid, NCS_CONNECTED},
                           {"{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", NCS_CONNECTED},
                           {"{33333333-2222-3333-4444-555555555555}", NCS_DISCONNECTED}};
        for (auto& e : before) {
            bool found = false;
            for (auto& [guid, c] : all.items)
                if (guid == e.guid) {
                    found = true;
                    EXPECT_EQ(StatusOf(c), e.status) << guid;
                }
            EXPECT_TRUE(found) << e.guid;
        }
        // Connections come in scenario order, Wi-Fi first and the leased wired adapter second. The
        // GUID check on the next line guards that assumption before the adapter is switched off.
        INetConnection* wifi = all.items[0].second;
        ASSERT_EQ(all.items[0].first, kFacadesWifiGuid);
        // Taken before Disconnect, so events numbered from here on are the ones it caused and
        // earlier ones are left out of the comparison.
        uint64_t seq = Load().nextSeq;
        ASSERT_EQ(wifi->Disconnect(), S_OK);
        EXPECT_EQ(StatusOf(wifi), NCS_DISCONNECTED);
        // Kept in a named variable because the adapter reference below points into it.
        Model m = Load();
        const Adapter& a = AdapterOf(m, kFacadesWifiGuid);
        EXPECT_FALSE(a.enabled);
        EXPECT_EQ(a.state, 0u);
        EXPECT_FALSE(a.haveLease);
        // WLAN clients hear the disconnection, then the interface going.
        std::vector<uint32_t> codes;
        for (auto& e : m.events)
            if (e.seq >= seq) codes.push_back(e.code);
        EXPECT_EQ(codes,
                  (std::vector<uint32_t>{wlan_notification_acm_disconnected, wlan_notification_acm_interface_removal}));
        // With no buffer, GetAdaptersInfo reports the bytes it needs through size. Five adapters
        // less the Wi-Fi one just disabled and the wired one disabled from the start leave three
        // records.
        ULONG size = 0;
        ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
        EXPECT_EQ(size, 3 * sizeof(IP_ADAPTER_INFO));  // the enabled wired, modem and virtual adapters
        ASSERT_EQ(wifi->Disconnect(), S_OK);           // already disabled
        ASSERT_EQ(wifi->Connect(), S_OK);
        // Enabled but joined to no network: neither NCS_DISCONNECTED, which means switched off
        // here, nor NCS_CONNECTED.
        EXPECT_EQ(StatusOf(wifi), NCS_MEDIA_DISCONNECTED);
        EXPECT_TRUE(AdapterOf(Load(), kFacadesWifiGuid).enabled);
        // A wired adapter gets its address back when enabled again.
        INetConnection* wired = all.items[1].second;
        ASSERT_EQ(wired->Disconnect(), S_OK);
        ASSERT_EQ(wired->Connect(), S_OK);
        EXPECT_EQ(StatusOf(wired), NCS_CONNECTED);
    }
    CoUninitialize();
}

TEST_F(FacadesTest, OnlyTheWifiAdaptersConnectionReadsAsWireless) {
    for (const char* guid : {kFacadesWifiGuid, "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}"}) {
        std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" +
                             zuvo::text::FromUtf8(guid) + u"\\Connection";
        HKEY h = nullptr;
        // On input size gives the room in value in bytes; the query overwrites it with the length
        // of the data.
        DWORD value = 0, size = sizeof value;
        LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h);
        if (r == ERROR_SUCCESS)
            r = RegQueryValueExW(h, u"MediaSubType", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        // The handle stays null if the open failed, so a key is closed only when there is one.
        if (h) RegCloseKey(h);
        // The wired adapter passes whether its key is absent, lacks the value or holds something
        // other than 2; the Wi-Fi one must have exactly 2.
        EXPECT_EQ(r == ERROR_SUCCESS && value == 2, std::string(guid) == kFacadesWifiGuid) << guid;
    }
}

// The driver's record of each Wi-Fi adapter and its connection key's PnP
// id; the adapter found by that id follows Network Connections, and so does
// its record's "Live".
TEST_F(FacadesTest, WifiAdaptersHaveRecordsAndAPnpIdThatFindsTheirConnection) {
    auto dword = [](const std::u16string& path, const char16_t* name) -> int64_t {
        HKEY h = nullptr;
        DWORD value = 0, size = sizeof value, type = 0;
        // The result is 64 bits wide, so this -1 cannot be mistaken for a stored DWORD. It is how
        // the wired adapter's absent record is recognised below.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return -1;
        LONG r = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(h);
        return r == ERROR_SUCCESS && type == REG_DWORD ? value : -1;
    };
    auto text = [](const std::u16string& path, const char16_t* name) {
        HKEY h = nullptr;
        WCHAR value[300] = {};
        // Two bytes are held back from the 600, so at most 299 characters are read and the last
        // one stays zero. The text is then terminated even if the stored string is not.
        DWORD size = sizeof value - 2, type = 0;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::string("-");
        LONG r = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(h);
        return r == ERROR_SUCCESS && type == REG_SZ ? zuvo::text::ToUtf8(value) : std::string("-");
    };
    const std::u16string records = u"SYSTEM\\CurrentControlSet\\Services\\Zuvo\\Parameters\\Adapters\\";
    const std::u16string wifi = zuvo::text::FromUtf8(kFacadesWifiGuid);
    EXPECT_EQ(dword(records + wifi, u"Type"), 1);
    EXPECT_EQ(dword(records + wifi, u"Live"), 1);
    EXPECT_EQ(dword(records + wifi, u"Ins"), 1);
    EXPECT_EQ(text(records + wifi, u"Name"), "Wireless Network Adapter");
    EXPECT_EQ(dword(records + u"{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", u"Type"), -1);  // wired: no record
    const std::u16string connection =
        u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" + wifi +
        u"\\Connection";
    const std::string pnp = text(connection, u"PnpInstanceID");
    // The id is the adapter's GUID without its braces behind a fixed prefix.
    EXPECT_EQ(pnp, "ROOT\\NET\\6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B");

    INetConnection* found = nullptr;
    // A failed lookup must leave the output null, so the later non-null check proves that the
    // second lookup set it.
    EXPECT_EQ(zuvo::netcon::FindConnectionByPnpInstanceId(u"ROOT\\NET\\unknown", &found),
              HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    EXPECT_EQ(found, nullptr);
    // The id in another case names the same adapter.
    ASSERT_EQ(zuvo::netcon::FindConnectionByPnpInstanceId(u"root\\net\\6f1c2a3b-1d2e-4f50-8a9b-0c1d2e3f4a5b", &found),
              S_OK);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Disconnect(), S_OK);
    EXPECT_FALSE(AdapterOf(*Snapshot(), kFacadesWifiGuid).enabled);
    // Live follows the enabled flag through the whole cycle: 1 at the start, 0 after Disconnect, 1
    // again after Connect.
    EXPECT_EQ(dword(records + wifi, u"Live"), 0);
    EXPECT_EQ(found->Connect(), S_OK);
    EXPECT_TRUE(AdapterOf(*Snapshot(), kFacadesWifiGuid).enabled);
    EXPECT_EQ(dword(records + wifi, u"Live"), 1);
    found->Release();
}

TEST_F(FacadesTest, ExtendedRowsTellMediumAndConnectState) {
    struct Case {
        ULONG index;
        DWORD result;
        NDIS_PHYSICAL_MEDIUM medium;
        NET_IF_MEDIA_CONNECT_STATE state;
        const char* guid;
    };
    // Indexes 11 to 15 follow the scenario's adapter order, so inserting an adapter there shifts
    // the rows expected here. Index 99 belongs to no adapter.
    Case cases[] = {
        {11, NO_ERROR, NdisPhysicalMediumNative802_11, MediaConnectStateConnected, kFacadesWifiGuid},
        {12, NO_ERROR, NdisPhysicalMedium802_3, MediaConnectStateConnected, "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}"},
        {13, NO_ERROR, NdisPhysicalMediumWirelessWan, MediaConnectStateConnected,
         "{11111111-2222-3333-4444-555555555555}"},
        {14, NO_ERROR, NdisPhysicalMediumUnspecified, MediaConnectStateConnected,
         "{22222222-2222-3333-4444-555555555555}"},
        {15, NO_ERROR, NdisPhysicalMedium802_3, MediaConnectStateDisconnected,
         "{33333333-2222-3333-4444-555555555555}"},
        {99, ERROR_FILE_NOT_FOUND, NdisPhysicalMediumUnspecified, MediaConnectStateUnknown, nullptr},
    };
    for (const Case& c : cases) {
        MIB_IF_ROW2 row{};
        // The index is the key for the lookup; the rest of the row is zeroed and filled by the
        // call.
        row.InterfaceIndex = c.index;
        ASSERT_EQ(GetIfEntry2(&row), c.result) << c.index;
        // Skips the field checks for the unknown index, whose null GUID must not reach the string
        // comparison below.
        if (c.result != NO_ERROR) continue;
        EXPECT_EQ(row.PhysicalMediumType, c.medium) << c.index;
        EXPECT_EQ(row.MediaConnectState, c.state) << c.index;
        WCHAR text[39];
        StringFromGUID2(row.InterfaceGuid, text, 39);
        EXPECT_EQ(zuvo::text::ToUtf8(text), c.guid);
    }
    MIB_IF_ROW2 wifi{};
    wifi.InterfaceIndex = 11;
    ASSERT_EQ(GetIfEntry2(&wifi), NO_ERROR);
    // The scenario's rx and tx counters appear as octets in and out, 1000 and 2000, which would
    // show the two being swapped.
    EXPECT_EQ(wifi.InOctets, 1000u);
    EXPECT_EQ(wifi.OutOctets, 2000u);
    EXPECT_EQ(GetIfEntry2(nullptr), ERROR_INVALID_PARAMETER);
    // The modem going offline shows at once.
    ASSERT_TRUE(Update([](Model& m) {
        m.adapters[2].connected = false;
        return true;
    }));
    MIB_IF_ROW2 modem{};
    modem.InterfaceIndex = 13;
    ASSERT_EQ(GetIfEntry2(&modem), NO_ERROR);
    EXPECT_EQ(modem.MediaConnectState, MediaConnectStateDisconnected);
}

// Runs a command line; returns the exit code, or ~0 when it did not start.
DWORD RunCommandLine(const char16_t* application, std::u16string line, DWORD* error = nullptr) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets this function's own copy, taken
    // by value. An empty line is passed as null, which leaves the application name to say what to
    // run.
    if (!CreateProcessW(application, line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
        // Read at once, before another call can replace it. On success error is left alone, so
        // callers set it to 0 beforehand.
        if (error) *error = GetLastError();
        return ~0u;
    }
    // The wait has a zero timeout, so it passes only if the command has already finished when
    // CreateProcessW returns. Use this helper for commands that end by themselves, not for
    // programs that keep running.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

TEST_F(FacadesTest, RepairCommandsActOnTheMachineWithoutAShell) {
    struct Case {
        const char16_t* line;
        DWORD exitCode;  // ~0: not started
        DWORD error;
        size_t arpLeft;
        bool wifiLease;
    };
    Case cases[] = {
        {u"arp.exe -d 10.9.9.9", 1, 0, 2, true},
        {u"arp.exe -d 10.1.0.1", 0, 0, 1, true},
        {u"nbtstat.exe -R", 0, 0, 1, true},
        {u"nbtstat.exe -RR", 0, 0, 1, true},
        {u"ipconfig.exe /flushdns", 0, 0, 1, true},
        {u"ipconfig.exe /registerdns", 0, 0, 1, true},
        {u"cmd.exe /c arp -d *", ~0u, ERROR_FILE_NOT_FOUND, 1, true},
        {u"\"C:\\Windows\\System32\\ARP.EXE\" -d * & del C:\\x", 0, 0, 0, true},
        {u"ipconfig /release", 0, 0, 0, false},
        // The modem and the virtual adapter have no DHCP server to answer.
        {u"C:\\Windows\\System32\\ipconfig.exe /renew", 1, 0, 0, true},
        {u"C:\\Temp\\ipconfig.exe /release", ~0u, ERROR_FILE_NOT_FOUND, 0, true},
        {u"ipconfig /bogus", 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Reset for each row, because a command that starts does not write it.
        DWORD error = 0;
        EXPECT_EQ(RunCommandLine(nullptr, c.line, &error), c.exitCode) << zuvo::text::ToUtf8(c.line);
        EXPECT_EQ(error, c.error) << zuvo::text::ToUtf8(c.line);
        Model m = Load();
        EXPECT_EQ(m.arp.size(), c.arpLeft) << zuvo::text::ToUtf8(c.line);
        EXPECT_EQ(AdapterOf(m, kFacadesWifiGuid).haveLease, c.wifiLease) << zuvo::text::ToUtf8(c.line);
        EXPECT_EQ(m.processes.size(), 1u);  // commands leave nothing running
    }
}

TEST_F(FacadesTest, AnEndedManagerStartsAgainByItsPathAndRunsUntilEnded) {
    const std::u16string path = u"C:\\Program Files\\Vendor\\WiFiManager.exe";
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, 4242);
    // The largest 32-bit value checks that the exit code comes back whole and unsigned.
    ASSERT_TRUE(TerminateProcess(h, 0xFFFFFFFFu));
    DWORD code = 0;
    // The exit code stays readable through the open handle after the process has ended, so it is
    // read before CloseHandle.
    ASSERT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 0xFFFFFFFFu);
    CloseHandle(h);
    ASSERT_TRUE(Load().processes.empty());

    // As the program named, as an unquoted command line with spaces, and an
    // installed program named without its ".exe".
    struct Start {
        const char16_t* application;
        std::u16string line;
        const char* path;
    };
    // The manager is absent from the scenario's programs and appears only among its processes, so
    // the first two rows show that a path that once ran can start again. In the third,
    // c:\tools\helper matches without regard to case and with .exe added, and the process table
    // shows the installed spelling.
    Start starts[] = {{path.c_str(), path, "C:\\Program Files\\Vendor\\WiFiManager.exe"},
                      {nullptr, path, "C:\\Program Files\\Vendor\\WiFiManager.exe"},
                      {nullptr, u"c:\\tools\\helper --quiet", "C:\\Tools\\Helper.exe"}};
    // Not const, since CreateProcessW needs a writable command line.
    for (Start& s : starts) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(
            CreateProcessW(s.application, s.line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        Model m = Load();
        // Holds in each round because the round before ended its own process.
        ASSERT_EQ(m.processes.size(), 1u);
        EXPECT_EQ(m.processes[0].pid, pi.dwProcessId);
        EXPECT_EQ(m.processes[0].path, s.path);
        // Unlike the repair commands, these programs keep running: a zero wait times out and the
        // exit code reads STILL_ACTIVE until TerminateProcess.
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_EQ(code, STILL_ACTIVE);
        ASSERT_TRUE(TerminateProcess(pi.hProcess, 3));
        // Waits on the thread handle on purpose: the end of the process must signal that one too.
        EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_EQ(code, 3u);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    DWORD error = 0;
    // The empty line becomes a null command line, so the lookup rests on the application path
    // alone.
    EXPECT_EQ(RunCommandLine(u"C:\\Program Files\\Other\\Unknown.exe", u"", &error), ~0u);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST_F(FacadesTest, ServiceStatusAndLockFilesAreGroupWritable) {
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"Dhcp", 1));
    std::string run = zuvo::machine::RunPath();
    DIR* d = opendir(run.c_str());
    ASSERT_NE(d, nullptr);
    int seen = 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // The length test comes first so that the subtraction cannot wrap below zero, and it also
        // demands at least one character before the suffix: x.status has 8 characters and is
        // compared from position 1.
        bool status = name.size() > 7 && name.compare(name.size() - 7, 7, ".status") == 0;
        bool lock = name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
        if (!status && !lock) continue;
        struct stat st {};
        ASSERT_EQ(stat((run + "/" + name).c_str(), &st), 0);
        // The group's rights follow the umask of the process, as for every
        // file the run folder holds.
        EXPECT_EQ(st.st_mode & 0777, zuvo::machine::CreationMode(0660)) << name;
        ++seen;
    }
    closedir(d);
    // Without a minimum, a folder with no matching files would pass with nothing checked.
    EXPECT_GE(seen, 2);
}

TEST_F(FacadesTest, TheToolDisablesAdaptersCutsLinksAndPlacesWorlds) {
    // Runs the real tool as a separate process, with its own path put in front of the arguments,
    // and returns the exit code.
    auto tool = [](std::vector<std::string> args) {
        args.insert(args.begin(), ZUVO_MACHINE_TOOL);
        return zuvo::test::RunProgram(args).exitCode;
    };
    const std::string wired = "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}";
    // Exit code 0 means done, 1 that the adapter named does not exist, and 2 bad input. Steps
    // expected to fail carry no check and are judged by the exit code alone.
    struct Step {
        std::vector<std::string> args;
        int exitCode;
        std::function<bool(const Model&)> check;
    };
    // The steps share one model. Both worlds are set, wispr is removed, and several bad captive
    // requests follow; the final removal of captive then expects no worlds at all, which also
    // shows that the refused requests added none. Setting an access point's world to wispr
    // afterwards works although no server is set for it by then.
    Step steps[] = {
        {{"adapter", kFacadesWifiGuid, "disable"},
         0,
         [](const Model& m) {
             return !AdapterOf(m, kFacadesWifiGuid).enabled && !AdapterOf(m, kFacadesWifiGuid).haveLease;
         }},
        {{"adapter", kFacadesWifiGuid, "enable"},
         0,
         [](const Model& m) { return AdapterOf(m, kFacadesWifiGuid).enabled; }},
        {{"adapter", "{00000000-0000-0000-0000-000000000000}", "enable"}, 1, nullptr},
        {{"adapter", kFacadesWifiGuid, "off"}, 2, nullptr},
        {{"link", wired, "down"},
         0,
         [&](const Model& m) { return !AdapterOf(m, wired).connected && !AdapterOf(m, wired).haveLease; }},
        // A Wi-Fi adapter's link is its association: bad input, as a bad word is.
        {{"link", kFacadesWifiGuid, "down"}, 2, nullptr},
        {{"world", "captive", "127.0.0.1:18081"},
         0,
         [](const Model& m) {
             return m.worlds.count("captive") && m.worlds.at("captive") == WorldServers{"127.0.0.1:18081", ""};
         }},
        // A world may give https connections a server of their own.
        {{"world", "wispr", "127.0.0.1:18082", "[::1]:18443"},
         0,
         [](const Model& m) {
             return m.worlds.count("wispr") && m.worlds.at("wispr") == WorldServers{"127.0.0.1:18082", "[::1]:18443"};
         }},
        {{"world", "wispr", "-"}, 0, [](const Model& m) { return !m.worlds.count("wispr"); }},
        // Only loopback servers play worlds, and "none" has none.
        {{"world", "captive", "192.0.2.1:80"}, 2, nullptr},
        {{"world", "captive", "127.0.0.1:80", "192.0.2.1:443"}, 2, nullptr},
        {{"world", "captive", "-", "127.0.0.1:443"}, 2, nullptr},
        {{"world", "captive", "127.0.0.1:80", "127.0.0.1:443", "extra"}, 2, nullptr},
        {{"world", "none", "127.0.0.1:80"}, 2, nullptr},
        {{"world", "captive", "-"}, 0, [](const Model& m) { return m.worlds.empty(); }},
        {{"ap-world", "02:00:00:00:01:01", "wispr"},
         0,
         [](const Model& m) { return m.accessPoints[0].world == "wispr"; }},
        {{"add-process", "5000", "C:\\Vendor\\Other.exe"},
         0,
         [](const Model& m) {
             return std::find(m.programs.begin(), m.programs.end(), "C:\\Vendor\\Other.exe") != m.programs.end();
         }},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(tool(s.args), s.exitCode) << s.args[0] << " " << s.args[1];
        // A step given nullptr has an empty function here, and calling that would throw.
        if (s.check) {
            // The model is loaded anew for each step because the change was made by another
            // process.
            EXPECT_TRUE(s.check(Load())) << s.args[0] << " " << s.args[1];
        }
    }
}

}  // namespace
