// The desktop model's lookup by BSSID over an access-point list of 500
// records (GetAPByMac: the model's recursive lock, a walk of the list in key
// order, a counted reference handed back) against the fastest plain form of
// the same work: the same 500 records as counted references in a vector,
// scanned under a std::mutex, the found one handed back as a counted
// reference (BM_Baseline_VectorScanUnderMutex500). Both look up the same
// addresses in the same order, every record in turn. Goal: at most 1.5
// times the baseline, in CPU time and in wall time.
//
//
// The access-point list's rebuild in its steady state: 500 engine records
// into a list that already holds them (every record found and updated, no
// owner request due: the model is logging in), BM_PrepareGuiAPInfoList500,
// against updating in place a reserved std::unordered_map of 500 plain
// records with the same fields from the same engine vector
// (BM_Baseline_PlainApMap500). Goal: at most 3
// times the baseline.
//
// The user list's rebuild over 5,000 users, each present
// (BM_PrepareGuiUserInfoList5000), against rebuilding a std::unordered_map
// of the same ids with the same distance and bearing computed
// (BM_Baseline_UserMap5000). Goal: at most 2 times the baseline.
//
//   bench_conductor --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "zuvoeng/CApInfoExt.h"
#include "zuvoeng/CApInfoExtVec.h"

namespace {

constexpr int kRecords = 500;

CMacAddr BenchMac(int i) {
    CMacAddr mac;
    mac.SetMacAddress(0x00, 0x1a, 0x2b, 0x3c, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i));
    return mac;
}

// The records, made once and shared by both cases.
const std::vector<CRefCountPtr<SGuiAPInfo>>& BenchRecords() {
    static const std::vector<CRefCountPtr<SGuiAPInfo>> records = [] {
        std::vector<CRefCountPtr<SGuiAPInfo>> made;
        for (int i = 0; i < kRecords; ++i) {
            CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
            ap->m_bssid = BenchMac(i);
            ap->m_availability = 2;
            made.push_back(ap);
        }
        return made;
    }();
    return records;
}

// The addresses looked up, in a fixed scattered order over every record.
const std::vector<CMacAddr>& BenchLookups() {
    static const std::vector<CMacAddr> lookups = [] {
        std::vector<CMacAddr> macs;
        for (int i = 0; i < kRecords; ++i) macs.push_back(BenchMac((i * 197) % kRecords));
        return macs;
    }();
    return lookups;
}

void BM_GetAPByMac500(benchmark::State& state) {
    CConductorDatabase model;
    model.SetGuiApInfoList(BenchRecords());
    const std::vector<CMacAddr>& lookups = BenchLookups();
    size_t next = 0;
    for (auto _ : state) {
        CRefCountPtr<SGuiAPInfo> found = model.GetAPByMac(lookups[next]);
        if (!found) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found.Get());
        if (++next == lookups.size()) next = 0;
    }
}
BENCHMARK(BM_GetAPByMac500);

struct BenchPlainList {
    std::mutex lock;
    std::vector<CRefCountPtr<SGuiAPInfo>> records;

    CRefCountPtr<SGuiAPInfo> Find(const CMacAddr& mac) {
        std::lock_guard<std::mutex> hold(lock);
        for (const auto& ap : records)
            if (ap->m_bssid == mac) return ap;
        return {};
    }
};

void BM_Baseline_VectorScanUnderMutex500(benchmark::State& state) {
    BenchPlainList list;
    list.records = BenchRecords();
    const std::vector<CMacAddr>& lookups = BenchLookups();
    size_t next = 0;
    for (auto _ : state) {
        CRefCountPtr<SGuiAPInfo> found = list.Find(lookups[next]);
        if (!found) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found.Get());
        if (++next == lookups.size()) next = 0;
    }
}
BENCHMARK(BM_Baseline_VectorScanUnderMutex500);

namespace zb = zuvo::zuvoeng;

// 500 engine records with distinct BSSIDs, a few names shared.
const zb::CApInfoExtVec& BenchEngineList() {
    static const zb::CApInfoExtVec list = [] {
        std::vector<zb::CApInfoExt> records;
        for (int i = 0; i < kRecords; ++i) {
            zb::CApInfoExt e;
            char bssid[13];
            std::snprintf(bssid, sizeof bssid, "001a2b3c%04x", i);
            e.SetBssid(bssid);
            e.SetSsid("Network " + std::to_string(i % 450));
            e.SetNumOfConnectedUsers(i % 7);
            e.SetCnrId(100000 + i);
            e.SetNormalRssi(static_cast<float>(i % 10));
            e.SetLat(32.0 + i * 0.001);
            e.SetLong(34.0 + i * 0.001);
            e.SetEncType(i % 3 ? zb::ENC_TYPE_WPA2 : zb::ENC_TYPE_NONE);
            e.SetApType(zb::AP_TYPE_EXT_PUBLIC);
            e.SetApInfo(i % 3 ? zb::AP_INFO_NON_AVAIL_SEC : zb::AP_INFO_AVAIL);
            e.SetConnectionType(zb::CONNECTION_TYPE_INTERNET_CONNECTION);
            e.SetEncKey(i % 3 ? u"a network key" : u"");
            e.SetApCategory(zb::AP_CATEGORY_COFFEE_SHOP);
            e.SetApLoginType(zb::AP_LOGIN_TYPE_NONE);
            e.SetApCost(zb::AP_COST_FREE);
            e.SetConnectionStatus(i == 7 ? zb::CONNECTION_STATUS_CONNECTED : zb::CONNECTION_STATUS_IDLE);
            e.SetProvider(u"Provider");
            records.push_back(e);
        }
        zb::CApInfoExtVec made;
        made.SetApInfoExtVec(records);
        made.SetLatestPartitionSize(12345);
        return made;
    }();
    return list;
}

void BM_PrepareGuiAPInfoList500(benchmark::State& state) {
    CConductorDatabase model;
    const zb::CApInfoExtVec& list = BenchEngineList();
    model.PrepareGuiAPInfoList(list);
    for (auto _ : state) model.PrepareGuiAPInfoList(list);
    std::vector<CRefCountPtr<SGuiAPInfo>> out;
    model.GetGuiApInfoList(out);
    if (out.size() < 450) state.SkipWithError("the list lost records");
}
BENCHMARK(BM_PrepareGuiAPInfoList500);

// The record's fields as plain values.
struct BenchPlainAp {
    std::string ssid;
    int connectedUsers, availability, connectionState, apType, encType, connectionType, category, loginType, cost;
    float rssi;
    INT64 cnrId;
    CMacAddr bssid;
    std::u16string key, provider;
    bool wispr, preferred, hasProfile, premium, adHoc;
    double lat, lon;
};

void BM_Baseline_PlainApMap500(benchmark::State& state) {
    const zb::CApInfoExtVec& list = BenchEngineList();
    // Kept from pass to pass and updated in place, as the model's list is.
    std::unordered_map<UINT64, BenchPlainAp> map;
    map.reserve(list.GetApInfoExtVec().size());
    for (auto _ : state) {
        for (const zb::CApInfoExt& e : list.GetApInfoExtVec()) {
            CMacAddr bssid;
            bssid.FromStdString(e.GetBssid());
            BenchPlainAp& ap = map[bssid.GetAsUINT64()];
            ap.ssid = e.GetSsid();
            ap.connectedUsers = e.GetNumOfConnectedUsers();
            ap.availability = static_cast<int>(e.GetApInfo());
            ap.connectionState = static_cast<int>(e.GetConnectionStatus());
            ap.apType = static_cast<int>(e.GetApType());
            ap.encType = static_cast<int>(e.GetEncType());
            ap.connectionType = static_cast<int>(e.GetConnectionType());
            ap.category = static_cast<int>(e.GetApCategory());
            ap.loginType = static_cast<int>(e.GetApLoginType());
            ap.cost = static_cast<int>(e.GetApCost());
            ap.rssi = e.GetNormalRssi();
            ap.cnrId = e.GetCnrId();
            ap.bssid = bssid;
            ap.key = e.GetEncKey();
            ap.provider = e.GetProvider();
            ap.wispr = e.GetIsWispr();
            ap.preferred = e.GetIsPreferred();
            ap.hasProfile = e.GetHaveProfile();
            ap.premium = e.GetPremium();
            ap.adHoc = e.GetAdHoc();
            ap.lat = e.GetLat();
            ap.lon = e.GetLong();
        }
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_Baseline_PlainApMap500);

constexpr unsigned kUsers = 5000;

// 5,000 present users around the own position (user 1), in the users
// manager's map, made once for both cases.
void BenchFillUsers() {
    static BenchFolder root;
    static bool filled = false;
    if (filled) return;
    filled = true;
    CUserPrefs::GetInstance().SetUserID(1);
    CUsersMan::UsersMap& map = *CUsersMan::GetInstance().GetUsersMap();
    for (unsigned id = 1; id <= kUsers; ++id) {
        auto* entry = new CUsersDataLocationInfo;
        entry->m_info.m_userId = id;
        std::snprintf(entry->m_info.m_nickName, sizeof entry->m_info.m_nickName, "user%u", id);
        entry->m_info.m_latitude = 32.0 + (id % 100) * 0.01;
        entry->m_info.m_longitude = 34.0 + (id / 100) * 0.01;
        entry->m_info.m_relation = static_cast<int>(id % 5);
        entry->m_info.m_presence = 1;
        entry->m_info.m_location = 1;
        map.emplace(id, entry);
    }
}

void BM_PrepareGuiUserInfoList5000(benchmark::State& state) {
    BenchFillUsers();
    CConductorDatabase model;
    model.SetMaxDist(2000);
    model.PrepareGuiUserInfoList();
    for (auto _ : state) model.PrepareGuiUserInfoList();
    std::vector<CRefCountPtr<SGuiUserInfo>> out;
    model.GetGuiUserInfoList(out);
    if (out.size() != kUsers) state.SkipWithError("the list lost users");
}
BENCHMARK(BM_PrepareGuiUserInfoList5000);

struct BenchPlainUser {
    double lat, lon, distance, bearing;
};

void BM_Baseline_UserMap5000(benchmark::State& state) {
    BenchFillUsers();
    const CUsersMan::UsersMap& map = *CUsersMan::GetInstance().GetUsersMap();
    const CUsersDataLocationInfo* me = map.at(1);
    constexpr double toRad = 1 / 57.3;
    const double phi2 = me->m_info.m_latitude * toRad, lambda2 = me->m_info.m_longitude * toRad;
    for (auto _ : state) {
        std::unordered_map<unsigned, BenchPlainUser> users;
        users.reserve(map.size());
        for (const auto& [id, entry] : map) {
            const double phi1 = entry->m_info.m_latitude * toRad, lambda1 = entry->m_info.m_longitude * toRad;
            const double c = std::sin(phi1) * std::sin(phi2) +
                             std::cos(phi1) * std::cos(phi2) * std::cos(lambda2 - lambda1);
            const double distance = std::acos(std::fmin(1.0, std::fmax(-1.0, c))) * 3437.7387 * 1.852 *
                                    0.6213881811967936;
            const double bearing = std::atan2(std::cos(phi1) * std::sin(lambda1 - lambda2),
                                              std::cos(phi2) * std::sin(phi1) -
                                                  std::sin(phi2) * std::cos(phi1) * std::cos(lambda1 - lambda2)) *
                                   57.29577957855229;
            users.emplace(id, BenchPlainUser{entry->m_info.m_latitude, entry->m_info.m_longitude, distance,
                                             bearing < 0 ? bearing + 360 : bearing});
        }
        benchmark::DoNotOptimize(users.size());
    }
}
BENCHMARK(BM_Baseline_UserMap5000);

}  // namespace

ZUVO_BENCH_MAIN();
