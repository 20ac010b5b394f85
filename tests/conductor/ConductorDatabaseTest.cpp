// The desktop's model: start values, the simple rules, the lookups over the
// access-point list, and the counted records' keys and lifetimes.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "NTimeMan.h"
#include "platform/ui/afx/CString.h"

namespace {

// A record as the list rebuild makes it: name, availability, connection
// state and the last byte of its BSSID.
CRefCountPtr<SGuiAPInfo> ModelAp(const std::string& ssid, int availability, int state = 0, unsigned char mac = 0) {
    // Hands back a counted reference, so the record goes away by itself once the test and the
    // model have both let go of it.
    CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
    ap->m_ssid.assign(ssid.data(), static_cast<unsigned>(ssid.size()));
    ap->m_availability = availability;
    ap->m_connectionState = state;
    // Records differ only in the last BSSID byte. Those made without one share the BSSID ending in
    // 0, so a test that looks up by BSSID must pass a distinct byte for each record.
    ap->m_bssid.SetMacAddress(0, 0x1a, 0x2b, 0x3c, 0x4d, mac);
    return ap;
}

// The first five bytes have to stay the same as in ModelAp: ModelMac(5) finds a record only
// because ModelAp(..., 5) built the same six bytes.
CMacAddr ModelMac(unsigned char last) {
    CMacAddr mac;
    mac.SetMacAddress(0, 0x1a, 0x2b, 0x3c, 0x4d, last);
    return mac;
}

// Widens byte by byte without decoding UTF-8, so it suits ASCII names only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The name goes through c_str(), so it ends at the first null character; names with an embedded
// null cannot be looked up this way.
CRefCountPtr<SGuiAPInfo> BySsid(const CConductorDatabase& model, const std::string& ssid, bool includeLocked) {
    return model.GetBySSID(CString(Wide(ssid).c_str()), includeLocked);
}

}  // namespace

// Uses a model of its own rather than the shared instance, which other tests change and which
// would then no longer show start values.
TEST(ConductorModel, StartsWithThePartsValues) {
    CConductorDatabase model;
    struct Flag {
        const char* name;
        bool value;
        bool expected;
    };
    const Flag flags[] = {
        {"Wi-Fi help mode", model.IsWifiHelpMode(), false},
        {"no-internet timer flag", model.GetNoInternetTimerFlag(), false},
        {"internet", model.GetIsInternet(), false},
        {"captive portal", model.GetIsHotspotGate(), false},
        {"manual mode", model.IsManualMode(), false},
        {"disconnected mode", model.IsDisconnectedMode(), false},
        {"idle mode", model.IsIdleMode(), false},
        {"community connected", model.IsCAPConnected(), false},
        {"adapter enabled", model.IsAdapterEnabled(), true},
        {"other Wi-Fi manager", model.IsOtherWifiManager(), false},
        {"Wi-Fi service started", model.IsWiFiServiceStarted(), true},
        {"DHCP service started", model.IsDHCPServiceStarted(), false},
        {"LAN connected", model.IsLanConnected(), false},
        {"Wi-Fi service enabled", model.IsWiFiServiceEnabled(), true},
        {"installer ready", model.GetIsInstallerReady(), false},
        {"logging in", model.IsLoggingIn(), true},
        {"client logged in", model.IsClientLoggedIn(), false},
        {"login of a new user", model.IsLoginNewUser(), false},
        {"technician window open", model.GetIsTechWinOpen(), false},
        {"bandwidth measured", model.GetMeasuredBW(), false},
        {"internet measured", model.GetMeasuredInternet(), false},
        {"premium account", model.GetPremiumAccount(), false},
        {"connected AP", model.IsConnectedAP(), false},
        {"roam counter at its maximum", model.ReachMaxFoamFailedCounter(), false},
    };
    // EXPECT rather than ASSERT, so one run names every flag that starts wrong.
    for (const Flag& f : flags) EXPECT_EQ(f.value, f.expected) << f.name;
    EXPECT_EQ(model.GetMyLat(), 0);
    EXPECT_EQ(model.GetMyLong(), 0);
    EXPECT_EQ(model.GetMaxDist(), 0);
    EXPECT_EQ(model.GetIsRegSuccess(), 0);
    EXPECT_EQ(model.GetBandwidth(), 0);
    EXPECT_EQ(model.GetLatestPartitionSize(), 0);
    EXPECT_EQ(model.GetAppSrvPort(), 0u);
    EXPECT_TRUE(model.GetAppSrvIPAddr().IsEmpty());
    EXPECT_EQ(model.GetClientId(), 0u);
    EXPECT_EQ(model.GetSessionId(), 0u);
    EXPECT_EQ(model.GetClientVersionUpdate(), 0);
    EXPECT_EQ(model.GetStartupTime(), 0);
    EXPECT_EQ(model.GetOtherWifiManagerDesc().Length(), 0);
    EXPECT_EQ(model.GetLastUserName().Length(), 0);
    EXPECT_EQ(model.GetInstallerPath().Length(), 0);
    EXPECT_TRUE(model.GetConnectedAP().IsEmpty());
    std::vector<CRefCountPtr<SGuiAPInfo>> list;
    model.GetGuiApInfoList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(model.GetNumOfVerifiedAp(), 0);
}

TEST(ConductorModel, NewRecordsHoldTheirStartValues) {
    SGuiAPInfo ap;
    // 500 is outside the range of any latitude or longitude, so an access point without a position
    // differs from one at 0, 0. A user record, below, does start at 0.
    EXPECT_EQ(ap.m_lat, 500.0);
    EXPECT_EQ(ap.m_long, 500.0);
    EXPECT_EQ(ap.m_ssid.Size(), 0u);
    EXPECT_EQ(ap.m_networkKey.ToWString(), u"");
    EXPECT_EQ(ap.m_connectionState, 0);
    EXPECT_FALSE(ap.m_changed);
    EXPECT_EQ(ap.m_owner.m_profileValue, 18);
    SGuiUserInfo user;
    EXPECT_EQ(user.m_profileValue, 18);
    EXPECT_EQ(user.m_profileCode, 0);
    EXPECT_EQ(user.m_lat, 0);
    EXPECT_EQ(user.m_attached, nullptr);
    // Zero must stay free as a key, because a lookup with key 0 is expected to find nothing.
    // Access points and users must not get the same key either.
    EXPECT_NE(user.GetKey(), 0);
    EXPECT_NE(ap.GetKey(), user.GetKey());
}

TEST(ConductorModel, DistanceRoamCounterAndStartupTimeFollowTheirRules) {
    CConductorDatabase model;
    model.SetMaxDist(2000);
    // The distance reads back divided by 1000: 2000 set gives 2.0.
    EXPECT_FLOAT_EQ(model.GetMaxDist(), 2.0f);

    // The maximum is two failures. The first stays below it, the second reaches it, and the third
    // checks that going past it still counts as reached.
    model.IncreaseRoamFailedCounter();
    EXPECT_FALSE(model.ReachMaxFoamFailedCounter());
    model.IncreaseRoamFailedCounter();
    EXPECT_TRUE(model.ReachMaxFoamFailedCounter());
    model.IncreaseRoamFailedCounter();
    EXPECT_TRUE(model.ReachMaxFoamFailedCounter());
    model.ResetRoamFailedCounter();
    EXPECT_FALSE(model.ReachMaxFoamFailedCounter());

    // The startup time is bracketed by two readings of the same clock. Both bounds are inclusive,
    // since all three readings may be equal.
    __time64_t before = 0, after = 0;
    NTimeMan::GetTime64(&before);
    model.SetStartupTime();
    NTimeMan::GetTime64(&after);
    EXPECT_GE(model.GetStartupTime(), before);
    EXPECT_LE(model.GetStartupTime(), after);
}

TEST(ConductorModel, AConnectedAPIsOneHeldInTheConnectedState) {
    CConductorDatabase model;
    // Only state 5 counts as connected. In the other states the model still returns the record it
    // was given, so holding a record does not by itself mean being connected.
    for (int state = 0; state <= 6; ++state) {
        SCOPED_TRACE(state);
        CRefCountPtr<SGuiAPInfo> ap = ModelAp("net", 2, state);
        model.SetConnectedAP(ap);
        EXPECT_EQ(model.GetConnectedAP(), ap);
        EXPECT_EQ(model.IsConnectedAP(), state == 5);
    }
    // An empty reference clears the held record, and IsConnectedAP must then answer false without
    // reading a state from it.
    model.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
    EXPECT_FALSE(model.IsConnectedAP());
    EXPECT_TRUE(model.GetConnectedAP().IsEmpty());
}

TEST(ConductorModel, FindsByNameSkippingLockedNetworksUnlessAsked) {
    CConductorDatabase model;
    std::vector<CRefCountPtr<SGuiAPInfo>> records;
    // For each locked availability, a network whose only record is locked.
    for (int locked : {3, 4, 6}) records.push_back(ModelAp("locked" + std::to_string(locked), locked));
    // A name with a locked record made first and an open one after it.
    CRefCountPtr<SGuiAPInfo> lockedFirst = ModelAp("cafe", 3, 0, 1);
    CRefCountPtr<SGuiAPInfo> openSecond = ModelAp("cafe", 2, 0, 2);
    // A second open record of the same name, so the search below has to pick the earlier of two
    // candidates and not just the only one.
    CRefCountPtr<SGuiAPInfo> openThird = ModelAp("cafe", 7, 0, 3);
    CRefCountPtr<SGuiAPInfo> hidden = ModelAp("", 1);
    // 32 bytes is the longest SSID that Wi-Fi allows, so this name tests the upper limit itself.
    const std::string longest(32, 'x');
    CRefCountPtr<SGuiAPInfo> full = ModelAp(longest, 2);
    for (auto* ap : {&lockedFirst, &openSecond, &openThird, &hidden, &full}) records.push_back(*ap);
    model.SetGuiApInfoList(records);

    for (int locked : {3, 4, 6}) {
        SCOPED_TRACE(locked);
        const std::string name = "locked" + std::to_string(locked);
        EXPECT_TRUE(BySsid(model, name, false).IsEmpty());
        CRefCountPtr<SGuiAPInfo> found = BySsid(model, name, true);
        ASSERT_FALSE(found.IsEmpty());
        EXPECT_EQ(found->m_availability, locked);
    }
    // Without locked networks the search passes over lockedFirst and stops at openSecond, ahead of
    // openThird. With them it stops at lockedFirst, the first made.
    EXPECT_EQ(BySsid(model, "cafe", false), openSecond);
    EXPECT_EQ(BySsid(model, "cafe", true), lockedFirst);
    // The whole name must match; a prefix is not enough.
    EXPECT_TRUE(BySsid(model, "caf", true).IsEmpty());
    EXPECT_TRUE(BySsid(model, "nowhere", true).IsEmpty());
    EXPECT_EQ(BySsid(model, longest, false), full);
    // 33 bytes fit no network name: nothing, not the hidden network.
    EXPECT_TRUE(BySsid(model, longest + "x", true).IsEmpty());
    // An empty name is a real search that finds the hidden network. That gives the 33-byte check
    // its point: a too long name turned into an empty one would have found this record.
    EXPECT_EQ(BySsid(model, "", true), hidden);
}

TEST(ConductorModel, CountsVerifiedNetworksAndFindsByBssidAndKey) {
    CConductorDatabase model;
    std::vector<CRefCountPtr<SGuiAPInfo>> records;
    for (int availability = 0; availability <= 8; ++availability)
        records.push_back(
            ModelAp("n" + std::to_string(availability), availability, 0, static_cast<unsigned char>(availability)));
    // A second record with the BSSID of availability 5's, made later.
    CRefCountPtr<SGuiAPInfo> sameMacLater = ModelAp("other", 1, 0, 5);
    records.push_back(sameMacLater);
    // Handed over in another order, with a repeated and an empty reference:
    // the list keeps each record once, in creation order.
    std::vector<CRefCountPtr<SGuiAPInfo>> handed(records.rbegin(), records.rend());
    // With these two, twelve references are handed over for ten records.
    handed.push_back(records[0]);
    handed.push_back(CRefCountPtr<SGuiAPInfo>());
    model.SetGuiApInfoList(handed);

    // Availability 4 counts as verified although the name search treats it as locked. The repeated
    // record has availability 0, so a duplicate kept by mistake would show in the size check
    // below, not here.
    EXPECT_EQ(model.GetNumOfVerifiedAp(), 3);  // 2, 4 and 7

    // Two records carry this BSSID and the earlier made must win. The reversed hand-over put the
    // later one in front, so a search in hand-over order would return the wrong one.
    EXPECT_EQ(model.GetAPByMac(ModelMac(5)), records[5]);
    EXPECT_EQ(model.GetAPByMac(ModelMac(8)), records[8]);
    EXPECT_TRUE(model.GetAPByMac(ModelMac(0x77)).IsEmpty());

    // This includes sameMacLater, which its BSSID cannot reach but its key can.
    for (const auto& ap : records) EXPECT_EQ(model.GetAPByPointer(ap->GetKey()), ap);
    EXPECT_TRUE(model.GetAPByPointer(0).IsEmpty());
    EXPECT_TRUE(model.GetAPByPointer(-1).IsEmpty());
    // Its key is genuine and the record is alive, but the search covers only what the list holds.
    CRefCountPtr<SGuiAPInfo> neverListed = ModelAp("x", 2);
    EXPECT_TRUE(model.GetAPByPointer(neverListed->GetKey()).IsEmpty());

    // The list comes back in creation order, appended to what the caller has.
    std::vector<CRefCountPtr<SGuiAPInfo>> list{neverListed};
    model.GetGuiApInfoList(list);
    // Ten records plus the one the caller already had make 11. ASSERT stops here on a wrong size,
    // before the loop indexes past the end.
    ASSERT_EQ(list.size(), records.size() + 1);
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(list[i + 1], records[i]);
}

TEST(ConductorModel, ARecordHandedOutOutlivesTheListThatDroppedIt) {
    CConductorDatabase model;
    LONG key = 0;
    {
        CRefCountPtr<SGuiAPInfo> made = ModelAp("kept", 2, 5, 9);
        made->m_provider = u"Provider";
        key = made->GetKey();
        model.SetGuiApInfoList({made});
        model.SetConnectedAP(made);
    }
    // The record now has three holders: the list, the connected AP and this reference. Both calls
    // that follow are needed to bring the count down to one.
    CRefCountPtr<SGuiAPInfo> handedOut = model.GetAPByPointer(key);
    ASSERT_FALSE(handedOut.IsEmpty());
    model.SetGuiApInfoList({});
    model.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
    // The record is still alive, but its key finds nothing once the list has dropped it.
    EXPECT_TRUE(model.GetAPByPointer(key).IsEmpty());
    // Only this reference holds the record now; reading it is sound.
    EXPECT_EQ(handedOut->GetRefCount(), 1);
    EXPECT_EQ(std::u16string(handedOut->m_provider.c_str()), u"Provider");
    EXPECT_EQ(handedOut->m_ssid.GetAsStdString(), "kept");
}

TEST(ConductorModel, KeysOfRecordsMadeAndDroppedInTurnNeverRepeatAmongLiveOnes) {
    CConductorDatabase model;
    std::deque<CRefCountPtr<SGuiAPInfo>> live;
    // Holds every key ever given out, not just those of live records, so the test is stricter than
    // its name: no key may come back in the whole run.
    std::set<LONG> seen;
    for (int i = 0; i < 10000; ++i) {
        live.push_back(ModelAp("n", 2));
        // A record and its memory go back while later ones are made, so that
        // a new record often takes a dropped one's address.
        if (live.size() > 20) live.pop_front();
        ASSERT_TRUE(seen.insert(live.back()->GetKey()).second) << "key repeated at record " << i;
        // The model keeps its last list until the next one replaces it, so dropped records can
        // live on there for up to 500 rounds.
        if (i % 500 == 0) {
            model.SetGuiApInfoList(std::vector<CRefCountPtr<SGuiAPInfo>>(live.begin(), live.end()));
            for (const auto& ap : live) ASSERT_EQ(model.GetAPByPointer(ap->GetKey()), ap);
        }
    }
    // Copies are new records with keys of their own.
    SGuiAPInfo copy(*live.back());
    EXPECT_NE(copy.GetKey(), live.back()->GetKey());
    EXPECT_TRUE(seen.insert(copy.GetKey()).second);
}

TEST(ConductorModel, AUserRecordDeletesWhatTheDesktopAttachedOnceAndCopiesDoNotShareIt) {
    struct Attached : CGuiAttachedObject {
        explicit Attached(int* deaths) : m_deaths(deaths) {}
        ~Attached() override { ++*m_deaths; }
        int* m_deaths;
    };
    // Declared outside the block because the attached object's destructor writes to it while the
    // block is being left.
    int deaths = 0;
    {
        CRefCountPtr<SGuiUserInfo> user(new SGuiUserInfo);
        user->m_attached.reset(new Attached(&deaths));
        user->m_nickName = u"ann";
        // The copy takes the plain fields but not the attached object; if both owned it, it would
        // be deleted twice.
        SGuiUserInfo copy(*user);
        EXPECT_EQ(copy.m_attached, nullptr);
        EXPECT_EQ(std::u16string(copy.m_nickName.c_str()), u"ann");
        CConductorDatabase model;
        model.SetGuiUserInfoList({user});
    }
    // Leaving the block destroys the model, then the copy, then the last reference to the user. A
    // count of 0 would mean the attached object leaked, 2 that it was deleted twice.
    EXPECT_EQ(deaths, 1);
}
