// The community logic against the community peer, with the test window
// passing WM_USER+11 and +15 to it as the main window does and a recording
// events handler: the connect (profile, picture, chat login, retries), the
// update with its notifications and users, the pending user messages across
// a restart, registration, and the desktop's files in the user's own folder
// for a second user. Timers run at time scale 20.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CAppNetProf.h"
#include "CCapLogic.h"
#include "CCapUpdateRes.h"
#include "CCapUserMessageReq.h"
#include "CCapUserMessageRes.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "CSysEventsMan.h"
#include "ChildProcess.h"
#include "CommunityTestSupport.h"
#include "NConductorGlobals.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "ProsodyServer.h"
#include "SecondUsersFixture.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace cap_logic_test {

using community_test::Eventually;
using zuvo::test::SCapPeerRequest;

std::string Host(const WCHAR* path) {
    std::string host;
    zuvo::fs::ToHostPath(CZuvoString(path ? path : u""), host);
    return host;
}

std::string Utf8(const WCHAR* text) { return zuvo::text::ToUtf8(text ? std::u16string_view(text) : u""); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The user's own folder of this process, as a host path.
std::string OwnFile(const WCHAR* name) { return Host(NFileOpers::GetUserFullPath(name)); }

// Notes every call of the logic, in order; waits have a deadline.
class RecordingEvents : public ICapEventsHandler {
public:
    void OnSetUserProfileFailed() override { Note("profileFailed"); }
    void OnSetUserProfileDone() override { Note("profileDone"); }
    void OnCapInfoNotice() override { Note("infoNotice"); }
    void OnRegUserFailed() override { Note("regFailed"); }
    void OnUserMessageArrived(const WCHAR* senderName, UINT senderId, const WCHAR* picturePath, EMessageItemType type,
                              const WCHAR* text) override {
        Note("userMessage|" + Utf8(senderName) + "|" + std::to_string(senderId) + "|" + Host(picturePath) + "|" +
             std::to_string(type) + "|" + Utf8(text));
    }
    void OnSysEventsArrived(bool eventsAdded, bool loginTwice) override {
        Note("sysEvents|" + std::to_string(eventsAdded) + "|" + std::to_string(loginTwice));
    }
    void OnCapConnected(const CCapConRes*, const WCHAR* picturePath) override {
        Note("connected|" + Host(picturePath));
    }
    void OnApOwnerDataArrived(const CCapGetAPOwnerDataRes*) override { Note("apOwners"); }
    void OnUsersLocationArrived(const WCHAR* picturePath) override { Note("usersLocation|" + Host(picturePath)); }
    void OnCapUpdate(const CCapUpdateRes* response) override {
        Note("update|" + std::to_string(response->HasNotifs()));
    }
    void OnRegUserResult(const CCapRegUsrRes*, const WCHAR* userName, const WCHAR* password) override {
        Note("regResult|" + Utf8(userName) + "|" + Utf8(password));
    }
    void OnImMessageArrived(InstantMessaging::MsgInfo_t* msg) override {
        Note("imArrived|" + msg->from + "|" + community_test::Narrow(msg->text));
        delete[] msg->text;
        delete msg;
    }
    void OnImMessageError(InstantMessaging::MsgInfo_t* msg) override {
        Note("imError|" + msg->to);
        delete[] msg->text;
        delete msg;
    }
    // With whether the community counts as connected when told.
    void OnCapConnectFailed() override {
        Note("connectFailed|" + std::to_string(CConductorDatabase::GetInstance().IsCAPConnected()));
    }

    std::vector<std::string> Notes() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_notes;
    }
    // The notes that start with the prefix.
    std::vector<std::string> Notes(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& n : Notes())
            if (n.rfind(prefix, 0) == 0) out.push_back(n);
        return out;
    }
    bool WaitForNote(const std::string& prefix, size_t count = 1) const {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::seconds(60), [&] {
            size_t n = 0;
            for (const std::string& note : m_notes)
                if (note.rfind(prefix, 0) == 0) ++n;
            return n >= count;
        });
    }

private:
    void Note(const std::string& note) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_notes.push_back(note);
        m_changed.notify_all();
    }
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_notes;
};

// The desktop's system-events manager; shows nothing.
class QuietSysEvents : public CSysEventsMan {
public:
    std::vector<uint32_t> shown;

protected:
    void OnShowSysEvent(CSysEvent* event) override { shown.push_back(event->GetEventType()); }
};

// The types of the events a fresh manager loads from the file, oldest first.
std::vector<uint32_t> EventsInFile() {
    QuietSysEvents reader;
    reader.Load();
    while (reader.HasWaitingMsg()) reader.ShowSysEvent();
    return reader.shown;
}

zuvo::test::SCapPeerUser LogicUser(uint32_t id, const std::string& nick) {
    zuvo::test::SCapPeerUser u;
    u.id = id;
    u.nick = nick;
    u.large = "GIF89a-large-" + nick;
    return u;
}

// Hands every result to the logic on the window's thread, as the main window
// does, until the test ends; then frees what still comes.
class LogicWindowHook {
public:
    void Install(zuvo::test::TestWindow& window) {
        window.OnMessage(CCapMan::WM_CAP_ASYNC_EVENT, [this](UINT, WPARAM status, LPARAM data) {
            std::lock_guard<std::mutex> hold(m_lock);
            std::string note = std::to_string(status) + " ";
            note += status ? std::to_string(data)
                           : std::to_string(reinterpret_cast<CCapServerRes*>(data)->GetMsgType());
            if (!m_live) {
                if (status == 0) delete reinterpret_cast<CCapServerRes*>(data);
            } else {
                CCapLogic::GetInstance().HandleCapASyncMsg(static_cast<NStatusDefs::ECStatus>(status), data);
            }
            return note;
        });
        window.OnMessage(CCapMan::WM_IM_ASYNC_EVENT, [this](UINT, WPARAM kind, LPARAM data) {
            std::lock_guard<std::mutex> hold(m_lock);
            auto* msg = reinterpret_cast<InstantMessaging::MsgInfo_t*>(data);
            if (!m_live) {
                delete[] msg->text;
                delete msg;
            } else {
                CCapLogic::GetInstance().HandleImAsyncMsg(kind, msg);
            }
            return std::to_string(kind);
        });
    }
    void Stop() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_live = false;
    }

private:
    std::mutex m_lock;
    bool m_live = true;
};

// What a child process needs to run the logic against the parent's peer:
// the model's ids, the profile and a window.
struct SChildLogic {
    static constexpr UINT kRunMessage = WM_USER + 100;
    zuvo::test::TestWindow window;
    LogicWindowHook hook;
    RecordingEvents events;
    QuietSysEvents sysEvents;

    SChildLogic() {
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        CIPAddr address;
        address.SetIPAddress(127, 0, 0, 3);
        model.SetAppSrvIPAddr(address);
        model.SetAppSrvPort(80);
        model.SetClientId(community_test::kClient);
        model.SetSessionId(community_test::kSession);
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        prefs.SetUserName(u"ann@example.org");
        prefs.SetUserID(community_test::kUser);
        prefs.SetNickName(u"Ann");
        prefs.SetPassword(u"pw1");
        hook.Install(window);
        window.OnMessage(kRunMessage, [](UINT, WPARAM, LPARAM data) {
            (*reinterpret_cast<std::function<void()>*>(data))();
            return std::string();
        });
        CCapMan::GetInstance().SetHandle(window.Handle());
        CCapLogic::GetInstance().SetEventsHandler(&events);
        NConductorGlobals::SysEventsMan = &sysEvents;
    }
    // Runs the work on the window's thread, where the desktop calls the
    // logic, and waits until it ran.
    bool OnWindow(std::function<void()> work) {
        const size_t before = window.Messages(kRunMessage).size();
        if (!PostMessageW(window.Handle(), kRunMessage, 0, reinterpret_cast<LPARAM>(&work))) return false;
        return window.WaitForCount(kRunMessage, before + 1);
    }
    ~SChildLogic() {
        CCapLogic::GetInstance().Terminate();
        CCapMan::GetInstance().Terminate();
        hook.Stop();
        NConductorGlobals::SysEventsMan = nullptr;
    }
};

// Sends three messages while the peer refuses them, then ends: the messages
// wait in the file.
ZUVO_CHILD_ROLE(cap_logic_refused_messages) {
    SChildLogic logic;
    const bool ran = logic.OnWindow([] {
        CCapLogic& capLogic = CCapLogic::GetInstance();
        capLogic.SendUserMessage(52, eMsgItemFriendRequest, u"first");
        capLogic.SendUserMessage(53, eMsgItemWhereAreYou, u"second");
        capLogic.SendUserMessage(54, eMsgItemFriendAccept, u"third");
    });
    if (!ran) return 1;
    // The refusal of the first reaches the logic.
    if (!logic.window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, 1)) return 2;
    if (logic.window.Messages(CCapMan::WM_CAP_ASYNC_EVENT).at(0).note != "4 8017") return 5;
    if (NConductorGlobals::TxMessagesMan.GetCount() != 3) return 3;
    if (NConductorGlobals::TxMessagesMan.IsSending()) return 4;
    return 0;
}

// As a member of the product's group that is not root: connects, takes an
// update with notifications, sends a message the peer refuses; every file
// the desktop writes is in the user's own folder.
ZUVO_CHILD_ROLE(cap_logic_second_user) {
    const gid_t groups[1] = {static_cast<gid_t>(std::stoul(args.at(0)))};
    if (setgroups(1, groups) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 10;
    SChildLogic logic;
    CCapLogic& capLogic = CCapLogic::GetInstance();
    if (!logic.OnWindow([&] { capLogic.SendCAPConnect(); })) return 14;
    if (!logic.events.WaitForNote("connected|")) return 11;
    if (!logic.events.WaitForNote("sysEvents|")) return 12;
    if (!logic.OnWindow([&] { capLogic.SendUserMessage(52, eMsgItemFriendRequest, u"held"); })) return 15;
    if (!logic.window.WaitFor([](const std::vector<zuvo::test::TestWindow::Posted>& posted) {
            for (const auto& p : posted)
                if (p.note == "4 8017") return true;
            return false;
        }))
        return 13;
    return 0;
}

class CapLogic : public community_test::CommunityTest {
protected:
    CapLogic() : CommunityTest("20") {}

    void SetUp() override {
        CommunityTest::SetUp();
        if (HasFatalFailure()) return;
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        prefs.SetPassword(u"pw1");
        CConductorDatabase::GetInstance().SetCAPConnected(false);
        m_hook.Install(m_window);
        ASSERT_TRUE(CCapMan::GetInstance().SetHandle(m_window.Handle()));
        CCapLogic::GetInstance().SetEventsHandler(&m_events);
        NConductorGlobals::SysEventsMan = &m_sysEvents;
    }
    void TearDown() override {
        CCapLogic::GetInstance().Terminate();
        CommunityTest::TearDown();
        m_hook.Stop();
        NConductorGlobals::SysEventsMan = nullptr;
        CUsersMan::GetInstance().Clear();
    }

    // The requests of one type the peer has received, in order.
    std::vector<SCapPeerRequest> RequestsOf(uint16_t type) const {
        std::vector<SCapPeerRequest> out;
        for (const SCapPeerRequest& r : m_peer.Requests())
            if (r.type == type) out.push_back(r);
        return out;
    }
    bool WaitForRequestsOf(uint16_t type, size_t count) const {
        return Eventually([&] { return RequestsOf(type).size() >= count; });
    }
    // The result notes the window passed on ("status type").
    bool WaitForResult(const std::string& note, size_t count = 1) const {
        return m_window.WaitFor([&](const std::vector<zuvo::test::TestWindow::Posted>& posted) {
            size_t n = 0;
            for (const auto& p : posted)
                if (p.message == CCapMan::WM_CAP_ASYNC_EVENT && p.note == note) ++n;
            return n >= count;
        });
    }

    RecordingEvents m_events;
    QuietSysEvents m_sysEvents;
    LogicWindowHook m_hook;
};

TEST_F(CapLogic, AConnectResponseThatDoesNotFitTheProfileIsNotAppliedAndTheConnectIsRetried) {
    struct Case {
        const char* what;
        bool guest;
        bool failed;
    };
    const Case cases[] = {{"the guest's session for a user", true, false}, {"a failed connect", false, true}};
    CCapLogic& logic = CCapLogic::GetInstance();
    size_t connects = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zuvo::test::SCapPeerScript script;
        script.guest = c.guest;
        script.connectFailed = c.failed;
        m_peer.SetScript(script);
        connects = RequestsOf(8022).size();
        if (connects == 0) logic.SendCAPConnect();
        // The retry after 2 s, and the one after it.
        EXPECT_TRUE(WaitForRequestsOf(8022, connects + 2));
        EXPECT_FALSE(CConductorDatabase::GetInstance().IsCAPConnected());
        EXPECT_TRUE(m_events.Notes("connected|").empty());
    }
    // Once the server answers as it should, the retries connect.
    m_peer.SetScript(zuvo::test::SCapPeerScript());
    ASSERT_TRUE(m_events.WaitForNote("connected|"));
    EXPECT_TRUE(CConductorDatabase::GetInstance().IsCAPConnected());
    EXPECT_TRUE(RequestsOf(8018).size() >= 1 || WaitForRequestsOf(8018, 1)) << "an update follows the connect";
}

TEST_F(CapLogic, ATransportFailureOfTheConnectIsRetriedAfterTwoSeconds) {
    // The manager's own retries come first; the logic's after they failed.
    CAppNetProf::GetInstance().SetTransReties(1);
    m_peer.Spoil(zuvo::test::CapPeer::EFault::HttpError, 1);
    CCapLogic::GetInstance().SendCAPConnect();
    ASSERT_TRUE(WaitForResult(std::to_string(NStatusDefs::CAP_STATUS_FAILED) + " 8022"));
    ASSERT_TRUE(m_events.WaitForNote("connected|"));
    EXPECT_EQ(RequestsOf(8022).size(), 2u);
}

// A connect that fails, however it fails, ends the session an earlier
// connect opened (another user's, say): the window is told while the
// community counts as not connected, and the retries connect once the server
// takes them.
TEST_F(CapLogic, AFailedConnectLeavesTheCommunityUnconnectedAndTellsTheWindow) {
    struct Case {
        const char* what;
        bool transport;  // the call fails
        bool guest;      // the server's session is the guest's, the profile a user's
        bool failed;     // the server says the connect failed
    };
    const Case cases[] = {{"the call fails", true, false, false},
                          {"the guest's session for a user", false, true, false},
                          {"a failed connect", false, false, true}};
    CAppNetProf::GetInstance().SetTransReties(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CConductorDatabase::GetInstance().SetCAPConnected(true);
        const size_t told = m_events.Notes("connectFailed|").size();
        const size_t connected = m_events.Notes("connected|").size();
        zuvo::test::SCapPeerScript script;
        script.guest = c.guest;
        script.connectFailed = c.failed;
        m_peer.SetScript(script);
        if (c.transport) m_peer.Spoil(zuvo::test::CapPeer::EFault::HttpError, 1);
        CCapLogic::GetInstance().SendCAPConnect();
        ASSERT_TRUE(m_events.WaitForNote("connectFailed|", told + 1));
        EXPECT_EQ(m_events.Notes("connectFailed|").at(told), "connectFailed|0");
        // The retries go on, and connect once the server takes them.
        m_peer.SetScript(zuvo::test::SCapPeerScript());
        ASSERT_TRUE(m_events.WaitForNote("connected|", connected + 1));
        EXPECT_TRUE(CConductorDatabase::GetInstance().IsCAPConnected());
    }
}

// Only the last connect on its way is the current login's: the failure of
// one sent before it (the guest's, answered after the user's login) tells
// the window nothing.
TEST_F(CapLogic, AFailedConnectWithALaterOneOnItsWayTellsTheWindowNothing) {
    zuvo::test::SCapPeerScript failing;
    failing.connectFailed = true;
    m_peer.SetScript(failing);
    m_peer.Spoil(zuvo::test::CapPeer::EFault::Hold, 2);
    CCapLogic& logic = CCapLogic::GetInstance();
    logic.SendCAPConnect();
    ASSERT_TRUE(m_peer.WaitForHeld(1, 60000));
    logic.SendCAPConnect();
    m_peer.Release();
    // The first's failure reached the logic; the second waits at the server.
    ASSERT_TRUE(WaitForResult("0 8022"));
    ASSERT_TRUE(Eventually([&] { return m_peer.Held() == 1; }));
    EXPECT_TRUE(m_events.Notes("connectFailed|").empty());
    EXPECT_FALSE(CConductorDatabase::GetInstance().IsCAPConnected());
    // The last one's failure is told (a retry the first's failure armed may
    // come after the second and be the last instead).
    m_peer.Release();
    EXPECT_TRUE(m_events.WaitForNote("connectFailed|"));
    m_peer.SetScript(zuvo::test::SCapPeerScript());
    EXPECT_TRUE(m_events.WaitForNote("connected|"));
}

class CapLogicChat : public CapLogic {
protected:
    void SetUp() override {
        m_server = &zuvo::test::SharedProsody();
        m_chatTarget = "127.0.0.1:" + std::to_string(m_server->Port());
        CapLogic::SetUp();
        if (HasFatalFailure()) return;
        std::u16string ca(m_server->CaFile().begin(), m_server->CaFile().end());
        CMachineProperty(u"Chat CA File", true, ca.c_str(), NRegEntries::APP_PROP_PATH);
        // A nick name fits 32 bytes.
        m_nick = "ann" + std::to_string(getpid());
        m_server->Register(CCapMan::ConvertNameZuvoToJabber(m_nick) + "^" + std::to_string(community_test::kUser),
                           "pw1");
    }
    zuvo::test::ProsodyServer* m_server = nullptr;
    std::string m_nick;
};

TEST_F(CapLogicChat, AValidConnectStoresTheProfileLogsInToTheChatAndAsksForAnUpdate) {
    zuvo::test::SCapPeerScript script;
    script.nick = m_nick;
    script.acnrId = 0x1122334455667788ull;
    script.updateFreq = 45;
    script.picture = "GIF89a-own-picture";
    m_peer.SetScript(script);
    ASSERT_TRUE(CUserPrefs::GetInstance().GetNickName().IsEmpty());

    CCapLogic::GetInstance().SendCAPConnect();
    ASSERT_TRUE(m_events.WaitForNote("connected|"));
    const std::string picture = m_events.Notes("connected|").at(0).substr(10);
    EXPECT_NE(picture.find("/users/" + std::to_string(geteuid()) + "/Pics/41_Large.gif"), std::string::npos) << picture;
    EXPECT_EQ(ReadAll(picture), script.picture);
    EXPECT_TRUE(CConductorDatabase::GetInstance().IsCAPConnected());
    EXPECT_EQ(CAppNetProf::GetInstance().GetUpdateFreq(), 45u);
    EXPECT_EQ(Utf8(CUserPrefs::GetInstance().GetNickName().c_str()), m_nick);

    // The profile was saved with the connect record.
    CUserPrefs saved;
    ASSERT_TRUE(saved.Load(u"ann@example.org", false));
    EXPECT_EQ(saved.GetACNRInfo().m_id, script.acnrId);

    // The nick name was empty: the chat login follows, and an update.
    EXPECT_TRUE(Eventually([] { return CCapMan::GetInstance().GetImStatus() == InstantMessaging::eIMStatusLoggedIn; }));
    EXPECT_TRUE(WaitForRequestsOf(8018, 1));
    EXPECT_TRUE(m_events.WaitForNote("update|"));
}

TEST_F(CapLogic, AnUpdateAddsItsEventsInOrderConfirmsEverythingAndAsksForTheUsersNearby) {
    CProperty(NRegEntries::PROP_SPOT_REQ_VAL, static_cast<DWORD>(1), true, u"");
    CProperty(u"Not Supported", static_cast<DWORD>(0), true, u"");
    CAppNetProf::GetInstance().SetUpdateFreq(3600);
    CConductorDatabase::GetInstance().SetCAPConnected(true);
    zuvo::test::SCapPeerScript script;
    // Eve's name fills its field without a terminator.
    const std::string eve = "Eve" + std::string(37, 'e');
    script.users = {LogicUser(51, "Bob"), LogicUser(52, "Cy"), LogicUser(53, eve)};
    script.nearby = {51, 52};
    script.maxDistance = 1500;
    script.spots = {0x0102030405060708ull};
    script.accessRequests = {{61, "Di", "may I?"}, {62, "Ed", "me too"}};
    script.accessAnswers = {{63, "Fay", true}};
    script.notes = {eNoteWarning};
    script.messages = {{7001, eMsgItemFriendRequest, "be my friend", 51}, {7002, eMsgItemWhereAreYou, "where?", 53}};
    m_peer.SetScript(script);

    CCapLogic::GetInstance().SendCAPUpdate();
    ASSERT_TRUE(m_events.WaitForNote("sysEvents|"));
    EXPECT_EQ(m_events.Notes("sysEvents|").at(0), "sysEvents|1|0");
    EXPECT_EQ(EventsInFile(), (std::vector<uint32_t>{CSysEvent::eSpotAvailable, CSysEvent::eAccessRequest,
                                                     CSysEvent::eAccessRequest, CSysEvent::eAccessAnswer}))
        << "the note is refused while \"Not Supported\" is not 1";

    ASSERT_TRUE(m_events.WaitForNote("userMessage|", 2));
    const std::string bob = OwnFile(u"Pics") + "/51_Large.gif";
    EXPECT_EQ(m_events.Notes("userMessage|").at(0), "userMessage|Bob|51|" + bob + "|1|be my friend");
    EXPECT_EQ(m_events.Notes("userMessage|").at(1),
              "userMessage|" + eve.substr(0, 32) + "|53|" + OwnFile(u"Pics") + "/53_Large.gif|6|where?");
    EXPECT_EQ(ReadAll(bob), "GIF89a-large-Bob");

    // The confirmations, then the users nearby, with their pictures.
    ASSERT_TRUE(WaitForRequestsOf(8025, 1));
    EXPECT_EQ(RequestsOf(8015).at(0).Field("pending"), "1001,1002,1003,1004,1005");
    EXPECT_EQ(RequestsOf(8020).at(0).Field("messageIds"), "7001,7002");
    EXPECT_EQ(RequestsOf(8025).at(0).Field("requests"), "51/1,52/1");
    EXPECT_FLOAT_EQ(CConductorDatabase::GetInstance().GetMaxDist(), 1.5f);
    ASSERT_TRUE(m_events.WaitForNote("usersLocation|"));
    EXPECT_EQ(m_events.Notes("usersLocation|").at(0), "usersLocation|" + OwnFile(u"Pics") + "/41_Large.gif");
    ASSERT_NE(CUsersMan::GetInstance().Get(52), nullptr);
    EXPECT_STREQ(CUsersMan::GetInstance().Get(52)->m_info.m_nickName, "Cy");
}

TEST_F(CapLogic, PollingGoesOnAtTheUpdateFrequencyAlsoAfterAFailedUpdate) {
    // One second at scale 20: 50 ms.
    CAppNetProf::GetInstance().SetUpdateFreq(1);
    CAppNetProf::GetInstance().SetTransReties(1);
    CConductorDatabase::GetInstance().SetCAPConnected(true);
    m_peer.SetScript(zuvo::test::SCapPeerScript());
    m_peer.Spoil(zuvo::test::CapPeer::EFault::HttpError, 1);
    CCapLogic::GetInstance().SendCAPUpdate();
    ASSERT_TRUE(WaitForResult(std::to_string(NStatusDefs::CAP_STATUS_FAILED) + " 8018"));
    // The timer asks again after the failure, and after each success.
    ASSERT_TRUE(m_events.WaitForNote("update|", 2));
    EXPECT_GE(RequestsOf(8018).size(), 3u);
    EXPECT_TRUE(RequestsOf(8025).empty()) << "nobody is nearby";
}

TEST_F(CapLogic, PendingMessagesSurviveARestartAndGoOutOneAtATimeUntilAcknowledged) {
    zuvo::test::SCapPeerScript refusing;
    refusing.result = 1;
    m_peer.SetScript(refusing);
    ASSERT_EQ(zuvo::test::RunRoleBounded("cap_logic_refused_messages", {}), 0);
    const std::string file = OwnFile(u"TxUserMessages.inf");
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(RequestsOf(8017).size(), 1u) << "one message in flight at a time";

    // This process is the restarted desktop: the connect reads the file.
    CAppNetProf::GetInstance().SetUpdateFreq(3600);
    m_peer.SetScript(zuvo::test::SCapPeerScript());
    CCapLogic::GetInstance().SendCAPConnect();
    EXPECT_EQ(NConductorGlobals::TxMessagesMan.GetCount(), 3);
    // The third acknowledgement, handled.
    ASSERT_TRUE(WaitForResult("0 8017", 3));
    EXPECT_TRUE(NConductorGlobals::TxMessagesMan.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing pending, no file";

    const std::vector<SCapPeerRequest> sent = RequestsOf(8017);
    struct Expected {
        const char* to;
        const char* itemType;
        const char* text;
    };
    const Expected expected[] = {
        {"52", "1", "first"}, {"52", "1", "first"}, {"53", "6", "second"}, {"54", "2", "third"}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].Field("to"), expected[i].to);
        EXPECT_EQ(sent[i].Field("itemType"), expected[i].itemType);
        EXPECT_EQ(sent[i].Field("text"), expected[i].text);
        EXPECT_EQ(sent[i].Field("from"), "41");
    }
    // Each acknowledgement asks for an update before the next message goes.
    const std::vector<SCapPeerRequest> all = m_peer.Requests();
    bool previousWasMessage = false;
    for (const SCapPeerRequest& r : all) {
        if (r.type == 8017) {
            EXPECT_FALSE(previousWasMessage) << "two messages without an update between";
        }
        if (r.type == 8017 || r.type == 8018) previousWasMessage = r.type == 8017;
    }
}

TEST_F(CapLogic, AnAcknowledgementWithNothingPendingAndAFirstMessageOfNoKind) {
    m_peer.SetScript(zuvo::test::SCapPeerScript());
    const std::string file = OwnFile(u"TxUserMessages.inf");
    CCapLogic& logic = CCapLogic::GetInstance();

    // A message of no kind first: the pending list and its file are
    // cleared, nothing is sent.
    logic.SendUserMessage(52, eMsgItemNone, u"nothing");
    EXPECT_TRUE(NConductorGlobals::TxMessagesMan.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(file));

    // An acknowledgement with nothing pending removes nothing and asks for
    // an update.
    auto* ack = new CCapUserMessageRes();
    const unsigned char bytes[] = {1, NCap::IE_RESULT, 0, 5, 0, 0};
    ASSERT_TRUE(ack->DeSerialize(bytes, sizeof bytes, 8));
    ASSERT_TRUE(ack->VerifyData());
    ack->SetMsgId(NCap::CAP_TYPE_USER_MESSAGE);
    ASSERT_TRUE(PostMessageW(m_window.Handle(), CCapMan::WM_CAP_ASYNC_EVENT, 0, reinterpret_cast<LPARAM>(ack)));
    ASSERT_TRUE(WaitForResult("0 8017"));
    EXPECT_TRUE(WaitForRequestsOf(8018, 1));
    EXPECT_TRUE(NConductorGlobals::TxMessagesMan.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(RequestsOf(8017).empty());
}

TEST_F(CapLogic, AMessageNotificationWithoutItsSenderIsConfirmedButNotShown) {
    CAppNetProf::GetInstance().SetUpdateFreq(3600);
    m_peer.SetScript(zuvo::test::SCapPeerScript());
    // Users list (none), key stamps, and one message notification alone.
    std::string bytes(1, '\3');
    auto element = [&](uint16_t id, const std::string& payload) {
        const size_t length = payload.size() + 4;
        bytes += {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), static_cast<char>(length & 0xFF),
                  static_cast<char>(length >> 8)};
        bytes += payload;
    };
    element(NCap::IE_USERS_LIST, std::string(4, '\0'));
    element(NCap::IE_KEY_STAMPS, std::string(16, '\0'));
    std::string note = {static_cast<char>(0x41), static_cast<char>(0x1F), 0, 0,
                        static_cast<char>(eMsgItemFriendRequest)};
    std::string text = "from nobody";
    text.resize(NCap::TEXT_MAX, '\0');
    element(NCap::IE_MESSAGE_NOTE, note + text);
    auto* update = new CCapUpdateRes();
    ASSERT_TRUE(update->DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<unsigned>(bytes.size()), 8));
    ASSERT_TRUE(update->VerifyData());
    update->SetMsgId(NCap::CAP_TYPE_UPDATE);
    ASSERT_TRUE(PostMessageW(m_window.Handle(), CCapMan::WM_CAP_ASYNC_EVENT, 0, reinterpret_cast<LPARAM>(update)));
    ASSERT_TRUE(WaitForResult("0 8018"));
    EXPECT_EQ(m_events.Notes("update|").size(), 1u);
    EXPECT_TRUE(m_events.Notes("userMessage|").empty());
    ASSERT_TRUE(WaitForRequestsOf(8020, 1));
    EXPECT_EQ(RequestsOf(8020).at(0).Field("messageIds"), "8001");
}

TEST_F(CapLogic, PreferenceChangesGoToTheServerAndTheirResultReachesTheWindow) {
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    prefs.SetNickName(u"Ann");
    prefs.Save(nullptr);
    // The refusal reaches the logic at once, without the manager's retry.
    CAppNetProf::GetInstance().SetTransReties(1);
    CCapLogic& logic = CCapLogic::GetInstance();
    struct Case {
        bool share;
        uint8_t result;
        const char* note;
        const char* sharePercentage;
        const char* nickAfter;
    };
    const Case cases[] = {{true, 0, "profileDone", "100", "Changed1"},
                          {false, 0, "profileDone", "0", "Changed2"},
                          {true, 1, "profileFailed", "100", "Changed2"}};
    size_t results = 0;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++n);
        zuvo::test::SCapPeerScript script;
        script.result = c.result;
        m_peer.SetScript(script);
        logic.LoadTempUserPrefs();
        const std::u16string nick = u"Changed" + zuvo::text::Widen(std::to_string(n));
        logic.GetTempUserPrefs().SetNickName(nick.c_str());
        ASSERT_TRUE(logic.ApplyPrefChanges(c.share));
        ++results;
        ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, results));
        EXPECT_EQ(m_events.Notes().back(), c.note);
        EXPECT_FALSE(logic.UsrPrefsLocked()) << "the change is no longer on its way";
        const SCapPeerRequest sent = RequestsOf(8023).back();
        EXPECT_EQ(sent.Field("nick"), "Changed" + std::to_string(n));
        EXPECT_EQ(sent.Field("sharePercentage"), c.sharePercentage);
        // A change the server took is the current profile from now on.
        EXPECT_EQ(Utf8(prefs.GetNickName().c_str()), c.nickAfter);
    }
    // The guest has no profile to change.
    const size_t sent = RequestsOf(8023).size();
    prefs.SetGuestUser();
    EXPECT_FALSE(logic.ApplyPrefChanges(true));
    EXPECT_EQ(RequestsOf(8023).size(), sent);
}

TEST_F(CapLogic, RegistrationStoresTheNewProfileOnlyForANewNameAndReportsFailures) {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    model.SetLastUserName(u"ann@example.org");
    CUserPrefs::GetInstance().Save(nullptr);
    struct Case {
        const char* what;
        bool success;
        bool exists;
        bool transportFails;
        const char* user;
        bool stored;
        const char* note;
    };
    const Case cases[] = {
        {"a new name", true, false, false, "new@example.org", true, "regResult|new@example.org|secret1"},
        {"a name that exists", true, true, false, "old@example.org", false, "regResult|old@example.org|secret1"},
        {"a refusal", false, false, false, "no@example.org", false, "regResult|no@example.org|secret1"},
        {"a failed transaction", false, false, true, "lost@example.org", false, "regFailed"},
    };
    size_t results = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zuvo::test::SCapPeerScript script;
        script.regSuccess = c.success;
        script.regExists = c.exists;
        m_peer.SetScript(script);
        if (c.transportFails) m_peer.Spoil(zuvo::test::CapPeer::EFault::HttpError, 1);
        model.SetIsRegSuccess(0);
        const std::u16string user = zuvo::text::Widen(c.user);
        CCapLogic::GetInstance().SendRegUserReq(user.c_str(), u"Newbie", u"secret1", ePrivLevelFriends,
                                                ePrivLevelNobody);
        // The window has handed the result over and the logic is done with it.
        ++results;
        ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, results));
        EXPECT_EQ(m_events.Notes().back(), c.note);
        EXPECT_EQ(model.GetIsRegSuccess(), c.transportFails ? 3 : 0);
        CUserPrefs made;
        EXPECT_EQ(made.Load(user.c_str(), false), c.stored);
        if (c.stored) {
            EXPECT_EQ(Utf8(made.GetNickName().c_str()), "Newbie");
            EXPECT_EQ(Utf8(made.GetPassword().c_str()), "secret1");
        }
        // The current profile is the last user's again.
        EXPECT_EQ(Utf8(CUserPrefs::GetInstance().GetUserNameW().c_str()), "ann@example.org");
        const SCapPeerRequest sent = RequestsOf(8021).back();
        EXPECT_EQ(sent.Field("userName"), c.user);
        EXPECT_EQ(sent.Field("seenBy"), "2");
        EXPECT_EQ(sent.Field("showFriendsTo"), "5");
        EXPECT_EQ(sent.Field("code"), "9");
    }
    EXPECT_EQ(Utf8(CCapLogic::GetInstance().GetLastUserRegReqNickName().c_str()), "Newbie");
}

TEST_F(CapLogic, ChatRecordsReachTheHandlerByTheirStatus) {
    struct Case {
        WPARAM status;
        const char* note;
    };
    const Case cases[] = {{0, "imArrived|bob@chat|hi"}, {1, "imError|nobody@chat"}};
    for (const Case& c : cases) {
        auto* msg = new InstantMessaging::MsgInfo_t();
        msg->from = "bob@chat";
        msg->to = "nobody@chat";
        msg->text = community_test::NewText("hi");
        CCapLogic::GetInstance().HandleImAsyncMsg(c.status, msg);
        EXPECT_EQ(m_events.Notes().back(), c.note);
    }
    // Without a handler the record is freed here.
    CCapLogic::GetInstance().SetEventsHandler(nullptr);
    auto* orphan = new InstantMessaging::MsgInfo_t();
    orphan->text = community_test::NewText("nobody listens");
    CCapLogic::GetInstance().HandleImAsyncMsg(0, orphan);
    CCapLogic::GetInstance().SetEventsHandler(&m_events);
}

// Every path under the root outside the users' folders, with its owner,
// size and modification time. The members' view of the registry is this
// process's (its writes reach it a little later): only its owner counts.
std::vector<std::string> DataFolderSnapshot(const std::string& root) {
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = e.path().string();
        if (path.rfind(root + "/users", 0) == 0) continue;
        struct stat st {};
        lstat(path.c_str(), &st);
        std::string entry = path + " " + std::to_string(st.st_uid);
        if (e.path().filename() != "registry-view.db")
            entry += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                     std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode);
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A second user of the machine: a member of the product's group, not root.
TEST_F(CapLogic, ASecondUsersFilesAreInItsOwnFolderAndTheDataFolderIsUnchanged) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the desktop as another user";
    zuvo::test::SCapPeerScript script;
    script.picture = "GIF89a-second";
    script.spots = {77};
    script.messages = {{9001, eMsgItemWhereAreYou, "where?", 51}};
    script.users = {LogicUser(51, "Bob")};
    // The user message the child sends stays pending.
    script.result = 1;
    m_peer.SetScript(script);
    const std::string root = m_root.Path();
    // The users' folders exist, as the first user of the machine made them;
    // the root is open to the group, as a shared root is.
    ASSERT_FALSE(OwnFile(u"Pics").empty());
    chmod(root.c_str(), 0750);
    struct stat rootStat {};
    ASSERT_EQ(stat(root.c_str(), &rootStat), 0);
    const std::vector<std::string> before = DataFolderSnapshot(root);

    ASSERT_EQ(zuvo::test::RunRoleBounded("cap_logic_second_user", {std::to_string(rootStat.st_gid)}), 0);

    const std::string own = root + "/users/65534";
    struct stat st {};
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const std::string files[] = {"/Pics/41_Large.gif", "/Pics/51_Large.gif", "/SysEvents.inf", "/TxUserMessages.inf",
                                 "/Users/ann@example.org.inf"};
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        ASSERT_EQ(lstat((own + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_mode & 0137, 0u) << std::oct << (st.st_mode & 07777);
    }
    EXPECT_EQ(DataFolderSnapshot(root), before);
}

}  // namespace cap_logic_test
