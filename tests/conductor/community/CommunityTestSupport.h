// What the community manager's tests share: a machine root whose APP entry
// points at the community peer on 127.0.0.3, the model holding the ids and
// the address the relay would give it, the current user's profile, and a
// test window that frees what each message carries and notes it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "CAppNetProf.h"
#include "CCapMan.h"
#include "CCapServerRes.h"
#include "CConductorDatabase.h"
#include "CProtocolReport.h"
#include "CUserPrefs.h"
#include "CapPeer.h"
#include "IIM_Controller.h"
#include "MachineRootFixture.h"
#include "TestWindow.h"
#include "platform/TimeScale.h"

namespace community_test {

constexpr uint32_t kClient = 0x0A0B0C0D;
constexpr uint32_t kUser = 41;
constexpr uint32_t kSession = 0x5E55;

inline std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

inline WCHAR* NewText(const std::string& text) {
    auto* out = new WCHAR[text.size() + 1];
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[text.size()] = 0;
    return out;
}

// Polls a condition until it holds or the limit passes.
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class CommunityTest : public zuvo::test::MachineRootTest {
protected:
    // A time scale other than 1 must be set before anything reads it.
    explicit CommunityTest(const char* timeScale = nullptr) {
        if (timeScale) setenv("ZUVO_TIME_SCALE", timeScale, 1);
    }
    ~CommunityTest() override { unsetenv("ZUVO_TIME_SCALE"); }

    void SetUp() override {
        ASSERT_TRUE(m_peer.Ready());
        m_peer.SetIds(kClient, kUser, kSession);
        m_hosts = "APP=127.0.0.3:" + std::to_string(m_peer.Port()) + "\nCHAT=" + m_chatTarget + "\n";
        WriteHosts();

        CConductorDatabase& model = CConductorDatabase::GetInstance();
        CIPAddr address;
        address.SetIPAddress(127, 0, 0, 3);
        model.SetAppSrvIPAddr(address);
        model.SetAppSrvPort(80);
        model.SetClientId(kClient);
        model.SetSessionId(kSession);
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        prefs.SetUserName(u"ann@example.org");
        prefs.SetUserID(kUser);

        m_window.OnMessage(CCapMan::WM_CAP_ASYNC_EVENT, [](UINT, WPARAM status, LPARAM data) {
            if (status != 0) return std::to_string(status) + " " + std::to_string(data);
            auto* response = reinterpret_cast<CCapServerRes*>(data);
            std::string note = "0 " + std::to_string(response->GetMsgType());
            delete response;
            return note;
        });
        m_window.OnMessage(CCapMan::WM_CAP_REPORT, [](UINT, WPARAM data, LPARAM) {
            auto* report = reinterpret_cast<CProtocolReport*>(data);
            std::string note = std::to_string(report->GetState()) + "|" + std::to_string(report->GetID()) + "|" +
                               std::to_string(report->GetDataSize()) + "|" + std::to_string(report->GetExpectedLen()) +
                               "|" + std::to_string(report->GetResult()) + "|" +
                               Narrow(report->GetReceivedSetCookie().c_str());
            delete report;
            return note;
        });
        m_window.OnMessage(CCapMan::WM_IM_ASYNC_EVENT, [](UINT, WPARAM kind, LPARAM data) {
            auto* msg = reinterpret_cast<InstantMessaging::MsgInfo_t*>(data);
            std::string note = std::to_string(kind) + "|" + msg->from + "|" + msg->to + "|" + Narrow(msg->text);
            delete[] msg->text;
            delete msg;
            return note;
        });
    }

    void TearDown() override { CCapMan::GetInstance().Terminate(); }

    void WriteHosts() {
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/hosts.ini") << m_hosts;
    }

    // The notes of the results that reached the window.
    std::vector<std::string> Results() const {
        std::vector<std::string> notes;
        for (const auto& p : m_window.Messages(CCapMan::WM_CAP_ASYNC_EVENT)) notes.push_back(p.note);
        return notes;
    }

    // The "Connecting" reports the technician window heard: one per attempt.
    size_t ConnectingReports() const {
        size_t n = 0;
        for (const auto& p : m_window.Messages(CCapMan::WM_CAP_REPORT))
            if (p.note.rfind("0|", 0) == 0) ++n;
        return n;
    }

    zuvo::test::CapPeer m_peer;
    zuvo::test::TestWindow m_window;
    std::string m_hosts;
    // Where the chat server is (a refused port unless a test sets one
    // before this fixture's SetUp).
    std::string m_chatTarget = "127.0.0.1:1";
};

// A community test of the stores, on a fake since-boot clock far from boot
// (so that the first request of each store is due at once) that each step
// of a test moves on. The test window hands each reply to the stores, as
// the community logic does on the window thread, and notes its type (a
// failure: its status).
class CommunityStoresTest : public CommunityTest {
protected:
    void SetUp() override {
        CommunityTest::SetUp();
        m_now = 10'000'000;
        zuvo::timescale::SetUptimeBias(m_now);
    }
    void TearDown() override {
        CommunityTest::TearDown();
        zuvo::timescale::SetUptimeBias(0);
    }
    // Called from SetUp: `store` takes each reply before it is deleted.
    void HandRepliesTo(std::function<void(CCapServerRes*)> store) {
        m_window.OnMessage(CCapMan::WM_CAP_ASYNC_EVENT, [store](UINT, WPARAM status, LPARAM data) {
            if (status != 0) return std::to_string(status);
            auto* response = reinterpret_cast<CCapServerRes*>(data);
            const unsigned type = response->GetMsgType();
            store(response);
            delete response;
            return std::to_string(type);
        });
        ASSERT_TRUE(CCapMan::GetInstance().SetHandle(m_window.Handle()));
    }
    void Advance(uint64_t ms) {
        m_now += ms;
        zuvo::timescale::SetUptimeBias(m_now);
    }
    // Waits for the reply to the n-th request (1-based) and gives the
    // request as the peer read it.
    zuvo::test::SCapPeerRequest Sent(size_t n) {
        EXPECT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, n));
        EXPECT_TRUE(m_peer.WaitForRequests(n, 60000));
        auto requests = m_peer.Requests();
        if (requests.size() < n) return {};
        return requests[n - 1];
    }

    uint64_t m_now = 0;
};

}  // namespace community_test
