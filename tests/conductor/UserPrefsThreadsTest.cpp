// The logged-in user's profile is one object that the SDK's callback thread
// loads and saves, the GUI thread switches to the guest account and the
// community threads read: every text read is a whole one that some writer
// stored, and a load is never seen half done (its fields reset). Run under
// ThreadSanitizer too, where any unguarded access is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CProperty.h"
#include "CUserPrefs.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"

namespace {

struct SThreadsProfile {
    const char16_t* name;
    const char16_t* password;
    UINT id;
};

// Ann's profile is on disk before the threads start; Bob's is only ever set
// in memory (and saved under his name by a save in between).
const SThreadsProfile kThreadsAnn = {u"ann@example.org", u"ann's password", 11};
const SThreadsProfile kThreadsBob = {u"bob@example.org", u"bob's longer password, long enough for the heap", 22};

}  // namespace

class UserPrefsThreads : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        NRegEntries::SetPropUserId(nullptr);
        CUserPrefs ann;
        ann.SetUserName(kThreadsAnn.name);
        ann.SetPassword(kThreadsAnn.password);
        ann.SetUserID(kThreadsAnn.id);
        ann.Save(nullptr);
        m_guestPassword = std::u16string(CUserPrefs::GuestPassword().c_str());
    }

    bool IsWrittenName(const CZuvoString& name) const {
        const std::u16string text(name.c_str());
        return text == CUserPrefs::GUEST_USER_NAME || text == kThreadsAnn.name || text == kThreadsBob.name;
    }
    bool IsWrittenPassword(const CZuvoString& password) const {
        const std::u16string text(password.c_str());
        return text == m_guestPassword || text == kThreadsAnn.password || text == kThreadsBob.password;
    }
    static bool IsWrittenId(UINT id) { return id == 0 || id == kThreadsAnn.id || id == kThreadsBob.id; }

    std::u16string m_guestPassword;
};

TEST_F(UserPrefsThreads, ReadersSeeWholeTextsWhileLoginsLoadSaveAndFallBackToTheGuest) {
    CUserPrefs prefs;
    prefs.SetGuestUser();
    constexpr int kRounds = 150;
    std::atomic<int> writersLeft{2};

    // The SDK's callback thread and the command queue's worker: load a user,
    // store what the server said, save; a failed login falls back to the
    // guest account.
    std::thread login([&] {
        for (int i = 0; i < kRounds; ++i) {
            prefs.Load(kThreadsAnn.name, true);
            prefs.SetUserID(kThreadsAnn.id);
            prefs.Save(nullptr);
            prefs.SetGuestUser();
        }
        --writersLeft;
    });
    std::thread edit([&] {
        for (int i = 0; i < kRounds; ++i) {
            prefs.SetUserName(kThreadsBob.name);
            prefs.SetPassword(kThreadsBob.password);
            prefs.SetUserID(kThreadsBob.id);
            if (i % 8 == 0) prefs.Save(nullptr);
        }
        --writersLeft;
    });

    // The GUI thread and the community threads.
    std::atomic<int> bad{0};
    auto read = [&] {
        int reads = 0;
        while (writersLeft > 0 || reads < 100) {
            ++reads;
            if (!IsWrittenName(prefs.GetUserNameW())) ++bad;
            if (!IsWrittenPassword(prefs.GetPassword())) ++bad;
            if (!IsWrittenId(prefs.GetUserID())) ++bad;
            (void)prefs.IsGuest();
        }
    };
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) readers.emplace_back(read);

    login.join();
    edit.join();
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(bad.load(), 0);

    // The saves in between left whole files: each loads under its own name
    // (a password another thread set before the save may be in it).
    prefs.SetGuestUser();
    EXPECT_TRUE(prefs.IsGuest());
    EXPECT_TRUE(IsWrittenPassword(prefs.GetPassword()));
    CUserPrefs ann;
    ASSERT_TRUE(ann.Load(kThreadsAnn.name, false));
    EXPECT_EQ(std::u16string(ann.GetUserNameW().c_str()), kThreadsAnn.name);
    EXPECT_TRUE(IsWrittenPassword(ann.GetPassword()));
}

// The community logic's own preferences switch the current user's key on
// their thread while the window thread's controls read settings under it:
// every read names one whole key (UserId11 or UserId22, never a mix of the
// two such as UserId12), so each read finds the value stored under it.
TEST_F(UserPrefsThreads, SettingsReadUnderTheCurrentUsersKeyWhileAnotherThreadSwitchesItNameOneWholeKey) {
    const std::u16string annKey = u"Software\\Telvora\\Zuvo\\UserId11";
    const std::u16string bobKey = u"Software\\Telvora\\Zuvo\\UserId22";
    CProperty(u"SeenBy", kThreadsAnn.id, true, annKey.c_str());
    CProperty(u"SeenBy", kThreadsBob.id, true, bobKey.c_str());
    NRegEntries::SetPropUserId(annKey.c_str());

    constexpr int kSwitches = 2000;
    std::atomic<bool> switching{true};
    std::thread community([&] {
        CUserPrefs temporary;
        for (int i = 0; i < kSwitches; ++i) temporary.SetUserID(i & 1 ? kThreadsAnn.id : kThreadsBob.id);
        switching = false;
    });
    int reads = 0, bad = 0;
    while (switching || reads < 50) {
        ++reads;
        const std::u16string key = NRegEntries::PropUserId();
        if (key != annKey && key != bobKey) ++bad;
        const DWORD seenBy = CProperty(u"SeenBy", nullptr);
        if (seenBy != kThreadsAnn.id && seenBy != kThreadsBob.id) ++bad;
    }
    community.join();
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_EQ(NRegEntries::PropUserId(), annKey);
}
