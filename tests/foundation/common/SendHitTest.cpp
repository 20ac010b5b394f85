// Usage hits against the loopback HTTP fixture, which plays the service's
// web server through the machine's table of outside hosts: the path and
// query of each kind of hit, the active switch of step hits, the offer
// pages' flags, and the registry values that let step hits count once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CClassFactory.h"
#include "CMachineProperty.h"
#include "CSendHit.h"
#include "ChildProcess.h"
#include "HostileServer.h"
#include "HttpFixture.h"
#include "ISystemInformation.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"
#include "SendHitUtil.h"
#include "platform/OutsideHosts.h"
#include "platform/Registry.h"
#include "platform/Sync.h"
#include "platform/Text.h"

using zuvo::test::HttpFixture;
using zuvo::test::RecordedRequest;

namespace {

// Set by the parent once it has seen the child's hit, so that the child does
// not end while its hit is still on the way.
constexpr const WCHAR* kHitSeenEvent = u"ZuvoTestHitSeen";

// Points the machine's web server at the fixture.
void RouteWebServerTo(const std::string& root, const HttpFixture& server) {
    std::filesystem::create_directories(root + "/machine");
    std::ofstream(root + "/machine/hosts.ini") << "WEB=" << server.Host() << ":" << server.Port() << "\n";
}

// The value after "name=" in a request target's query; nullopt when absent.
std::optional<std::string> QueryField(const std::string& target, const std::string& name) {
    size_t q = target.find('?');
    if (q == std::string::npos) return std::nullopt;
    std::string query = target.substr(q + 1);
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string field = query.substr(start, end - start);
        if (field.compare(0, name.size() + 1, name + "=") == 0) return field.substr(name.size() + 1);
        start = end + 1;
    }
    return std::nullopt;
}

// What the machine's system-information record says; the sender reads the
// same record.
struct OsIdentity {
    int major = 0, minor = 0, platform = 0;
    std::u16string servicePack;
};

OsIdentity ReadOsIdentity() {
    OsIdentity id;
    std::unique_ptr<IBaseInt> made(CClassFactory::GetInterface(EInterfaceType::SystemInformation));
    auto* info = dynamic_cast<ISystemInformation*>(made.get());
    if (!info) return id;
    id.major = static_cast<int>(info->GetOsMajorVersion());
    id.minor = static_cast<int>(info->GetOsMinorVersion());
    id.platform = static_cast<int>(info->GetPlatform());
    id.servicePack = info->GetServicePackStr();
    return id;
}

class SendHit : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        RouteWebServerTo(m_root.Path(), m_server);
        // The sender lives as long as the process: start every test from
        // the same numbers.
        CSendHit& hits = CSendHit::GetInstance();
        hits.SetActive(true);
        hits.SetCampaign(0, 0);
        hits.SetCNC(0);
        hits.SetCNU(0);
        hits.SetHideInTray(false);
        hits.SetShowUserRegistration(false);
        hits.SetSilentInstall(false);
        hits.SetApplicationUpgraded(false);
    }

    std::vector<RecordedRequest> WaitForHits(size_t count) {
        auto requests = m_server.WaitForRequests(count);
        EXPECT_GE(requests.size(), count);
        return requests;
    }

    HttpFixture m_server;
};

TEST_F(SendHit, StepHitArrivesWithThePathAndQueryOfTheStatisticsPage) {
    CSendHit::GetInstance().SetCampaign(1201, -7);
    SendHitUtil::SendURL(eHitDesktopStarting);
    auto requests = WaitForHits(1);
    ASSERT_EQ(requests.size(), 1u);

    OsIdentity os = ReadOsIdentity();
    // The record's text holds letters, digits and spaces (the default
    // profile's "Service Pack 1"); each space travels as %20.
    std::string servicePack;
    for (WCHAR c : os.servicePack) {
        ASSERT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u' ');
        servicePack += c == u' ' ? std::string("%20") : std::string(1, static_cast<char>(c));
    }
    const RecordedRequest& hit = requests[0];
    EXPECT_EQ(hit.method, "GET");
    EXPECT_EQ(hit.target, "/static/statistics/InstallStep.php?cm=1201&ch=-7&sid=511&maj=" + std::to_string(os.major) +
                              "&min=" + std::to_string(os.minor) + "&build=3930&plat=" + std::to_string(os.platform) +
                              "&SP=" + servicePack + "&LangId=0");
    // The product's own name of its web server travels unchanged, and a hit
    // carries no identity line.
    zuvo::net::HostPort web;
    ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kWeb, web));
    EXPECT_EQ(hit.Header("Host"), web.host);
    EXPECT_EQ(hit.Header("User-Agent"), "Zuvo");
}

// A fresh process whose machine reports the given Windows version: the
// sender reads it once, when it is made.
ZUVO_CHILD_ROLE(send_step_hit) {
    CSendHit::GetInstance().SetCampaign(3, 4);
    SendHitUtil::SendURL(eHitEngineCoreStarting);  // active from the start
    HANDLE seen = OpenEventW(SYNCHRONIZE, FALSE, kHitSeenEvent);
    if (!seen) return 2;
    DWORD r = WaitForSingleObject(seen, 30000);
    CloseHandle(seen);
    return r == WAIT_OBJECT_0 ? 0 : 3;
}

TEST_F(SendHit, ServicePackTextIsPercentEncodedIntoItsQueryValue) {
    struct Case {
        std::string profileText;  // as the profile holds it (one byte per character)
        std::string expected;     // the SP field as it must arrive
    };
    const Case cases[] = {
        {"Service Pack 3", "Service%20Pack%203"},
        // Characters that would end the field or the request line, and one
        // beyond ASCII (U+00FC, sent as its UTF-8 bytes).
        {"SP3&x=1/?#+%~\xFC", "SP3%26x%3D1%2F%3F%23%2B%25~%C3%BC"},
    };
    HANDLE seen = CreateEventW(nullptr, TRUE, FALSE, kHitSeenEvent);
    ASSERT_NE(seen, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ResetEvent(seen);
        size_t before = m_server.Requests().size();
        std::ofstream(m_root.Path() + "/machine/profile.ini", std::ios::binary)
            << "[Identity]\nMajorVersion=5\nMinorVersion=1\nServicePack=" << c.profileText << "\n";
        zuvo::test::ChildProcess child("send_step_hit");
        auto requests = WaitForHits(before + 1);
        SetEvent(seen);
        EXPECT_EQ(child.Wait(), 0);
        ASSERT_EQ(requests.size(), before + 1);
        const std::string& target = requests.back().target;
        EXPECT_EQ(target.rfind("/static/statistics/InstallStep.php?cm=3&ch=4&sid=510&maj=5&min=1&build=3930&", 0), 0u)
            << target;
        EXPECT_EQ(QueryField(target, "SP"), c.expected) << target;
        EXPECT_EQ(QueryField(target, "LangId"), "0") << target;
    }
    CloseHandle(seen);
}

TEST_F(SendHit, InactiveSenderDropsStepHitsButSendsUserBehaviour) {
    CSendHit& hits = CSendHit::GetInstance();
    hits.SetCNC(4000000000u);  // above the signed range: sent unsigned
    hits.SetCNU(77);
    hits.SetActive(false);
    SendHitUtil::SendURL(eHitEngineCoreStarting);
    SendHitUtil::SendUserBehaviorHit(static_cast<EPCUserBehaviour>(7));
    auto requests = WaitForHits(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              "/static/statistics/PC/UserBehavior7.php?c=4000000000&u=77&o=" + std::to_string(ReadOsIdentity().major));

    // Active again, a step hit goes; the dropped one never shows up.
    hits.SetActive(true);
    SendHitUtil::SendURL(eHitEngineLoaded);
    requests = WaitForHits(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(QueryField(requests[1].target, "sid"), "521");
    for (const RecordedRequest& r : requests) EXPECT_NE(QueryField(r.target, "sid"), "510") << r.target;
}

TEST_F(SendHit, OfferHitReportsPageGroupsCheckBoxesAndInstallationChoices) {
    struct Case {
        uint32_t page;
        bool a, b, c;
        const char* tfo;  // expected t, f, o
    };
    const Case cases[] = {
        {5, false, false, false, "000"}, {6, true, false, false, "100"}, {7, false, true, false, "100"},
        {8, false, false, true, "010"},  {9, true, true, true, "010"},   {10, false, false, false, "001"},
        {11, true, false, true, "001"},  {12, false, true, true, "000"},
    };
    CSendHit& hits = CSendHit::GetInstance();
    hits.SetCampaign(42, 9);
    hits.SetApplicationUpgraded(true);
    hits.SetSilentInstall(false);
    hits.SetShowUserRegistration(true);
    hits.SetHideInTray(true);
    SendHitUtil::SendOfferTracking(nullptr);  // nothing to send
    for (const Case& c : cases) SendHitUtil::SendOfferTracking(new SOfferTrackingInfo{c.page, c.a, c.b, c.c});

    auto requests = WaitForHits(std::size(cases));
    ASSERT_EQ(requests.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Each hit has a thread of its own: they arrive in any order.
        auto hit = std::find_if(requests.begin(), requests.end(), [&](const RecordedRequest& r) {
            return QueryField(r.target, "Page") == std::to_string(c.page);
        });
        ASSERT_NE(hit, requests.end());
        auto bit = [](bool v) { return v ? "1" : "0"; };
        EXPECT_EQ(hit->target, std::string("/static/statistics.php?cm=42&ch=9&Page=") + std::to_string(c.page) +
                                   "&u=1&s=0&r=1&y=1&t=" + c.tfo[0] + "&f=" + c.tfo[1] + "&o=" + c.tfo[2] +
                                   "&newpage=-1&chbxa=" + bit(c.a) + "&chbxb=" + bit(c.b) + "&chbxc=" + bit(c.c));
    }
}

// The registry values that let a process send its step hits once.
class SendTrackHits : public zuvo::test::MachineRootTest {};

std::optional<DWORD> MachineDword(const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, NRegEntries::APP_PROP_PATH, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    DWORD type = 0, value = 0, size = sizeof value;
    LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_DWORD) return {};
    return value;
}

TEST_F(SendTrackHits, OnlyOneSwitchesHitsOnAndIsResetToZero) {
    EXPECT_EQ(std::u16string(CSendHit::REG_SEND_TRACK_HITS_ENG), u"Send Track Hits Eng");
    EXPECT_EQ(std::u16string(CSendHit::REG_SEND_TRACK_HITS_UI), u"Send Track Hits UI");
    struct Case {
        std::optional<DWORD> stored;  // nothing: no value
        bool active;
        std::optional<DWORD> after;
    };
    const Case cases[] = {
        {1, true, 0},
        {0, false, 0},
        {2, false, 2},
        {std::nullopt, false, std::nullopt},
        {0xFFFFFFFFu, false, 0xFFFFFFFFu},
    };
    for (const WCHAR* name : {CSendHit::REG_SEND_TRACK_HITS_ENG, CSendHit::REG_SEND_TRACK_HITS_UI}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(zuvo::text::NarrowLossy(name) + " " + (c.stored ? std::to_string(*c.stored) : "absent"));
            CMachineProperty value(name, NRegEntries::APP_PROP_PATH);
            if (c.stored) value.Set(*c.stored);
            else value.Delete();
            EXPECT_EQ(SendHitUtil::TakeSendTrackHits(name), c.active);
            EXPECT_EQ(MachineDword(name), c.after);
        }
    }
    // A second start finds 0 and sends nothing.
    CMachineProperty(CSendHit::REG_SEND_TRACK_HITS_UI, NRegEntries::APP_PROP_PATH).Set(DWORD{1});
    EXPECT_TRUE(SendHitUtil::TakeSendTrackHits(CSendHit::REG_SEND_TRACK_HITS_UI));
    EXPECT_FALSE(SendHitUtil::TakeSendTrackHits(CSendHit::REG_SEND_TRACK_HITS_UI));
    // A text value is not a DWORD 1.
    CMachineProperty(CSendHit::REG_SEND_TRACK_HITS_ENG, true, u"1", NRegEntries::APP_PROP_PATH);
    EXPECT_FALSE(SendHitUtil::TakeSendTrackHits(CSendHit::REG_SEND_TRACK_HITS_ENG));
    CSendHit::GetInstance().SetActive(true);
}

}  // namespace

namespace {

// A web server that answers every hit with a status line and then one byte
// of header every 100 ms, for a minute at most: no idle time-out ever runs out.
void DripHeaders(zuvo::test::HostileConnection& c) {
    std::string head;
    if (!c.ReadUntil(head, "\r\n\r\n")) return;
    if (!c.Send("HTTP/1.1 200 OK\r\nX-Drip: ")) return;
    for (int i = 0; i < 600; ++i)
        if (!c.Send("d") || !c.Pause(100)) return;
}

TEST(SendHitDeadline, HitsToADrippingServerAllEnd) {
    zuvo::test::MachineRoot root;
    zuvo::test::HostileServer server(DripHeaders, 32);
    std::filesystem::create_directories(root.Path() + "/machine");
    std::ofstream(root.Path() + "/machine/hosts.ini") << "WEB=" << server.Host() << ":" << server.Port() << "\n";
    constexpr int kHits = 20;
    for (int i = 0; i < kHits; ++i) SendHitUtil::SendUserBehaviorHit(static_cast<EPCUserBehaviour>(3));
    // Each hit gives up by its deadline and closes its connection; the
    // server's handler then ends. Before, every one was held for the minute.
    EXPECT_TRUE(server.WaitForFinished(kHits, 40000)) << server.Finished() << " of " << server.Accepted();
}

}  // namespace
