/*
 * Exercises a single access-point record without a database, then the helpers that fill it from
 * server data. The record tests set values on its runtime and topology parts and check the
 * predicates that SAPInfo derives from them, on copies as well. One test runs a writer thread
 * against a reader on the same record. The portal auto-connect test also depends on settings in
 * the process-wide CRuntimeDatabase, which it saves first and puts back at the end. The last two
 * tests cover dotted-address parsing and the copy from m_apData into the topology, connectivity
 * and location parts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "CRuntimeDatabase.h"
#include "RecordStoreUtils.h"
#include "SAPInfo.h"

namespace {

TEST(ApInfo, FreshRecordAnswers) {
    SAPInfo ap;
    EXPECT_FALSE(ap.IsHotspotGate());
    EXPECT_FALSE(ap.IsWISPrPortal());
    EXPECT_FALSE(ap.IsPremiumSpot());
    EXPECT_TRUE(ap.IsFreeSpot());
    EXPECT_FALSE(ap.IsLockedSpot());
    EXPECT_TRUE(ap.IsConsiderable());
    EXPECT_FALSE(ap.IsAdHoc());
    EXPECT_FALSE(ap.IsOpen());
    EXPECT_TRUE(ap.CanShowCredentialsDialog());
    // The mode already reads as open while IsOpen() above is false, so one cannot stand in for the
    // other.
    EXPECT_EQ(ap.m_runtime.GetAuthMode(), AUTH_MODE_OPEN);
}

TEST(ApInfo, ProviderDecidesPremiumAndCopiesAreDeep) {
    SAPInfo ap;
    ap.m_runtime.SetProvider(u"Skyline");
    EXPECT_TRUE(ap.IsPremiumSpot());
    SAPInfo copy = ap;
    // Emptying the provider ends the premium state of the copy only; if the two shared the text,
    // the original would lose "Skyline" too.
    copy.m_runtime.SetProvider(u"");
    EXPECT_FALSE(copy.IsPremiumSpot());
    EXPECT_TRUE(ap.IsPremiumSpot());
    std::u16string name;
    ap.m_runtime.GetProvider(name);
    EXPECT_EQ(name, u"Skyline");
}

// The marks the connection manager's thread and the HTTP handler thread
// both write or read without the database's lock (the preferred and profile
// marks, the user's disclaimer answer, the removal of a profile the
// connection wrote): one thread switches each between two values while
// another reads it, as the engine does; every read is one of the two, and
// ThreadSanitizer reports a mark that is not shared safely.
TEST(ApInfo, MarksSharedByEngineThreadsAreReadWhole) {
    // Wraps a setter and getter pair as int functions, so that one loop can drive both the bool
    // marks and the disclaimer enum.
    struct Mark {
        const char* name;
        int off, on;
        std::function<void(SAPRuntimeParams&, int)> set;
        std::function<int(const SAPRuntimeParams&)> get;
    };
    const Mark marks[] = {
        {"preferred", 0, 1, [](SAPRuntimeParams& r, int v) { r.SetIsPrefered(v != 0); },
         [](const SAPRuntimeParams& r) { return r.GetIsPrefered() ? 1 : 0; }},
        {"profile", 0, 1, [](SAPRuntimeParams& r, int v) { r.SetHaveProfile(v != 0); },
         [](const SAPRuntimeParams& r) { return r.GetHaveProfile() ? 1 : 0; }},
        {"remove profile", 0, 1, [](SAPRuntimeParams& r, int v) { r.SetRemoveProfileOnNoInternet(v != 0); },
         [](const SAPRuntimeParams& r) { return r.GetRemoveProfileOnNoInternet() ? 1 : 0; }},
        {"confirmation", DISCLAIMER_DECLINED, DISCLAIMER_ACCEPTED,
         [](SAPRuntimeParams& r, int v) { r.SetConfirmation(static_cast<eDiscalimerData>(v)); },
         [](const SAPRuntimeParams& r) { return static_cast<int>(r.GetConfirmation()); }},
    };
    for (const Mark& mark : marks) {
        SCOPED_TRACE(mark.name);
        SAPInfo ap;
        // Set before the thread starts, so a read that comes ahead of the first write still finds
        // one of the two expected values, whatever a fresh record holds.
        mark.set(ap.m_runtime, mark.off);
        std::thread writer([&] {
            for (int i = 0; i < 2000; ++i) mark.set(ap.m_runtime, i % 2 ? mark.off : mark.on);
            // The loop ends on i = 1999, which is odd and writes off. This extra write leaves the
            // mark on, the value the copy is checked for.
            mark.set(ap.m_runtime, mark.on);
        });
        // Reads are gathered in a flag and checked after the join. Leaving the loop body early
        // with the thread still joinable would end the process through std::terminate.
        bool whole = true;
        for (int i = 0; i < 2000; ++i) {
            const int value = mark.get(ap.m_runtime);
            whole = whole && (value == mark.off || value == mark.on);
        }
        // The join orders the writer's last write before the copy below, so the copy must hold the
        // on value.
        writer.join();
        EXPECT_TRUE(whole);
        // A copy takes the value the record holds.
        const SAPInfo copy = ap;
        EXPECT_EQ(mark.get(copy.m_runtime), mark.on);
    }
}

TEST(ApInfo, PortalPredicates) {
    struct Case {
        // The type is applied only when gate is true. Accessibility 3 stands for internet and 2
        // for none; it decides between the open and close answers, and a WISPr portal gives the
        // plain portal answers as well.
        const char* name;
        bool gate;
        EAPCaptiveType type;
        SHORT accessibility;
        bool wispr, openWispr, closeWispr, openCp, closeCp;
    };
    const Case cases[] = {
        {"WISPr, internet", true, AP_CAPTIVE_WISPR, 3, true, true, false, true, false},
        {"WISPr, no internet", true, AP_CAPTIVE_WISPR, 2, true, false, true, false, true},
        {"portal, internet", true, AP_CAPTIVE_PORTAL, 3, false, false, false, true, false},
        {"not a portal", false, AP_CAPTIVE_NONE, 3, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SAPInfo ap;
        if (c.gate) ap.SetHotspotGate(c.type);
        ap.m_runtime.SetAccessabilityToReport(c.accessibility);
        EXPECT_EQ(ap.IsWISPrPortal(), c.wispr) << c.name;
        EXPECT_EQ(ap.IsOpenWISPrPortal(), c.openWispr) << c.name;
        EXPECT_EQ(ap.IsCloseWISPrPortal(), c.closeWispr) << c.name;
        EXPECT_EQ(ap.IsOpenCP(), c.openCp) << c.name;
        EXPECT_EQ(ap.IsCloseCP(), c.closeCp) << c.name;
        // The accessibility stays as set, so this shows that it makes no record an open or closed
        // portal by itself. In the last case the call runs on a record that was no gate to begin
        // with.
        ap.SetNotHotspotGate();
        EXPECT_FALSE(ap.IsHotspotGate() || ap.IsWISPrPortal() || ap.IsOpenCP() || ap.IsCloseCP()) << c.name;
        EXPECT_EQ(ap.GetCaptiveType(), AP_CAPTIVE_NONE) << c.name;
    }
    // The service type decides, not the captive type alone.
    SAPInfo ap;
    ap.m_runtime.SetCaptiveType(AP_CAPTIVE_WISPR);
    EXPECT_FALSE(ap.IsWISPrPortal());
}

TEST(ApInfo, EncryptedIsConsiderableOnlyWhenPreferred) {
    SAPInfo ap;
    ap.m_topology.SetAPEncryptType(ENC_TYPE_WEP);
    EXPECT_FALSE(ap.IsConsiderable());
    // The cipher is still set; the preferred mark alone turns the answer.
    ap.m_runtime.SetIsPrefered(true);
    EXPECT_TRUE(ap.IsConsiderable());
}

TEST(ApInfo, AutoConnectToPortalFollowsTheSettingOfItsLoginType) {
    CRuntimeDatabase& settings = CRuntimeDatabase::GetInstance();
    // Saved because the settings are shared by the whole process. The loop uses EXPECT, which
    // carries on after a failure, so the restore at the end is still reached; a failing ASSERT
    // would return before it.
    const bool savedAccept = settings.GetAutoAccept(), savedCredentials = settings.GetAutoCredentials();
    struct Case {
        bool gate;
        EApLoginType login;
        bool accept, credentials, expected;
    };
    // Login types are tried with the two settings opposed, so reading the wrong one fails.
    // Accepting terms follows accept; credentials and AP_LOGIN_NONE both follow credentials. The
    // last row has both settings on and still expects false, because the record is no gate.
    const Case cases[] = {
        {true, AP_LOGIN_ACCEPT_TERMS, true, false, true},  {true, AP_LOGIN_ACCEPT_TERMS, false, true, false},
        {true, AP_LOGIN_CREDENTIALS, false, true, true},   {true, AP_LOGIN_CREDENTIALS, true, false, false},
        {true, AP_LOGIN_NONE, true, false, false},         {true, AP_LOGIN_NONE, false, true, true},
        {false, AP_LOGIN_ACCEPT_TERMS, true, true, false},
    };
    for (const Case& c : cases) {
        SAPInfo ap;
        if (c.gate) ap.SetHotspotGate(AP_CAPTIVE_PORTAL);
        ap.m_topology.SetAPLoginType(c.login);
        settings.SetAutoAccept(c.accept);
        settings.SetAutoCredentials(c.credentials);
        EXPECT_EQ(ap.IsAutoConnectToCP(), c.expected) << c.gate << " " << int(c.login) << c.accept << c.credentials;
    }
    settings.SetAutoAccept(savedAccept);
    settings.SetAutoCredentials(savedCredentials);
}

TEST(RecordStoreUtils, DottedAddressParsing) {
    struct Case {
        const char16_t* text;
        bool ok;
        unsigned char a, b, c, d;
    };
    // Fewer than four parts fail, while a fifth is ignored. Parts are read leniently: letters give
    // 0, leading spaces and signs are accepted, and the x after 4 is dropped. Values wrap to a
    // byte: 300 - 256 = 44, and -1 becomes 255.
    const Case cases[] = {
        {u"10.0.0.1", true, 10, 0, 0, 1},
        {u"10.0.0", false, 9, 9, 9, 9},
        {u"a.b.c.d", true, 0, 0, 0, 0},
        {u"1.2.3.4.5", true, 1, 2, 3, 4},
        {u"192.168.1.300", true, 192, 168, 1, 44},
        {u" -1.+2. 3.4x", true, 255, 2, 3, 4},
        {u"", false, 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        CIPAddr out;
        out.SetIPAddress(9, 9, 9, 9);
        EXPECT_EQ(RecordStoreUtils::FromWideStringToIpAddr(c.text, out), c.ok);
        CIPAddr expected;
        expected.SetIPAddress(c.a, c.b, c.c, c.d);
        EXPECT_EQ(out, expected);
    }
    CIPAddr untouched;
    untouched.SetIPAddress(1, 1, 1, 1);
    EXPECT_FALSE(RecordStoreUtils::FromWideStringToIpAddr(nullptr, untouched));
    EXPECT_EQ(untouched.ToString(), CZuvoString(u"1.1.1.1"));
}

TEST(RecordStoreUtils, ServerRecordCopiesIntoTheWorkingParts) {
    SAPInfo ap;
    // A reference into the record, so the setters below fill ap itself, and the three copy calls
    // find the data there.
    CApDataNewTopology& data = ap.m_apData;
    data.SetCNR(123456789012ull);
    data.SetAccessibilty(3);
    data.SetDNS(u"8.8.4.4", 7);
    data.SetServiceType(0x101);  // the low byte is kept
    data.SetCategory(12);
    data.SetPayType(0);
    data.SetLoginType(2);
    // 0x10005 is 65541; the count expected below is 5, what is left once 65536 is dropped.
    data.SetConnectedUsers(0x10005);
    data.SetExterntalIp(u"1.2.3.4", 7);
    data.SetSysQuality(9);
    data.SetLatitude(32.1);
    data.SetLongitude(34.8);
    // 0x203 is 515, and the mapping type expected below is its low byte, 3.
    data.SetMapType(0x203);
    ap.m_connectivity.SetClientIPAddress(CIPAddr(0x01010101ull));
    // Each call fills one part of the record from m_apData, so the server data has to be complete
    // before them.
    RecordStoreUtils::SetTopologyFromApData(ap);
    RecordStoreUtils::SetConnectivityParamsFromApData(ap);
    RecordStoreUtils::SetLocationParamsFromApData(ap);

    EXPECT_EQ(ap.m_topology.GetCNRID(), 123456789012ull);
    EXPECT_EQ(ap.m_topology.GetAccessability(), 3);
    EXPECT_EQ(ap.m_topology.GetDNS().ToString(), CZuvoString(u"8.8.4.4"));
    // Follows from the service type: 0x101 cut to its low byte is 1, which marks a gate.
    EXPECT_TRUE(ap.IsHotspotGate());
    EXPECT_EQ(ap.m_topology.GetAPCategory(), 12);
    EXPECT_EQ(ap.m_topology.GetAPPayType(), AP_COST_FREE);
    EXPECT_EQ(ap.m_topology.GetAPLoginType(), AP_LOGIN_CREDENTIALS);
    EXPECT_EQ(ap.m_connectivity.GetNumOfConnectedUsers(), 5);
    EXPECT_EQ(ap.m_connectivity.GetExternalIPAddr().ToString(), CZuvoString(u"1.2.3.4"));
    // An empty client text does not parse: the address becomes 0.0.0.0.
    EXPECT_EQ(ap.m_connectivity.GetClientIPAddress().ToString(), CZuvoString(u"0.0.0.0"));
    EXPECT_EQ(ap.m_connectivity.GetSystemQuality(), 9);
    EXPECT_DOUBLE_EQ(ap.m_location.GetLocationLat(), 32.1);
    EXPECT_DOUBLE_EQ(ap.m_location.GetLocationLong(), 34.8);
    EXPECT_EQ(ap.m_location.GetMappingType(), 3);
}

}  // namespace
