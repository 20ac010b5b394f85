#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "CAutoLoginData.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "platform/Paths.h"

class CAutoLoginDataProbe {
public:
    static std::unique_ptr<CAutoLoginData> Make() { return std::unique_ptr<CAutoLoginData>(new CAutoLoginData()); }
};

namespace {

SAutoLoginElement Element(const std::string& bssid, const std::string& uniqueId = "", const std::string& ssid = "net") {
    SAutoLoginElement e;
    e.SetBssid(bssid);
    e.SetUniqueId(uniqueId);
    e.SetSsid(ssid);
    return e;
}

class AutoLoginData : public zuvo::test::MachineRootTest {};

TEST_F(AutoLoginData, FreeNetworkGetsItsLoginWithoutBeingStored) {
    auto store = CAutoLoginDataProbe::Make();
    SAutoLoginElement free = Element("00:00:00:00:00:01", "", "Zuvo - Free WiFi");
    store->SetElement(free);
    EXPECT_EQ(free.GetUser(), "kqa_tomlo");
    EXPECT_FALSE(free.GetPassword().empty());
    EXPECT_TRUE(free.GetValid() && free.GetSet());
    EXPECT_FALSE(store->AreCredentialsSet("00:00:00:00:00:01"));
    SAutoLoginElement other = Element("00:00:00:00:00:02", "",
                                      "zuvo - free wifi");  // another case: an ordinary network
    store->SetElement(other);
    EXPECT_FALSE(other.GetSet());
    EXPECT_TRUE(store->AreCredentialsSet("00:00:00:00:00:02") == false);
}

TEST_F(AutoLoginData, SharedCredentialsFollowTheUniqueId) {
    auto store = CAutoLoginDataProbe::Make();
    store->SetCredentials("aa", "u", "p", true);  // never asked about: nothing stored
    EXPECT_FALSE(store->AreCredentialsSet("aa"));

    SAutoLoginElement a = Element("aa", "chain"), b = Element("bb", "chain"), c = Element("cc", "other");
    store->SetElement(a);
    store->SetElement(b);
    store->SetElement(c);
    store->SetCredentials("aa", "ann", "secret", true);
    EXPECT_TRUE(store->AreCredentialsSet("bb"));
    EXPECT_TRUE(store->AreCredentialsValid("bb"));
    EXPECT_FALSE(store->AreCredentialsSet("cc"));
    // A new access point of the same unique id takes the shared credentials.
    SAutoLoginElement d = Element("dd", "chain");
    store->SetElement(d);
    EXPECT_TRUE(d.GetSet());
    EXPECT_EQ(d.GetUser(), "ann");
    EXPECT_TRUE(store->AreCredentialsSet("dd"));
    // Deleting shared credentials clears every shared element of the unique id.
    store->DeleteCredentials("bb");
    for (const char* bssid : {"aa", "bb", "dd"}) {
        EXPECT_FALSE(store->AreCredentialsSet(bssid)) << bssid;
        SAutoLoginElement left = Element("?");
        ASSERT_TRUE(store->FindElement(bssid, left)) << bssid;
        EXPECT_EQ(left.GetUser() + left.GetPassword(), "") << bssid;
    }
    SAutoLoginElement again = Element("bb");
    store->SetElement(again);
    EXPECT_FALSE(again.GetShared());
}

TEST_F(AutoLoginData, FindElementCopiesWithoutAddingAndNeverTears) {
    auto store = CAutoLoginDataProbe::Make();
    SAutoLoginElement out = Element("kept");
    // Unknown BSSID: false, nothing added, out untouched.
    EXPECT_FALSE(store->FindElement("aa", out));
    EXPECT_EQ(out.GetBssid(), "kept");
    EXPECT_EQ(store->GetElementCount(), 0u);

    SAutoLoginElement a = Element("aa", "chain", "Lobby");
    store->SetElement(a);
    store->SetCredentials("aa", "ann", "secret", false);
    ASSERT_TRUE(store->FindElement("aa", out));
    EXPECT_EQ(out.GetUser(), "ann");
    EXPECT_EQ(out.GetPassword(), "secret");
    EXPECT_EQ(out.GetSsid(), "Lobby");
    EXPECT_FALSE(out.GetShared());
    EXPECT_TRUE(out.GetSet());
    EXPECT_FALSE(store->FindElement("bb", out));
    EXPECT_EQ(store->GetElementCount(), 1u);

    // A reader while the credentials change sees one pair whole.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 100; ++i)
            store->SetCredentials("aa", i % 2 ? "first-user-name-long" : "u2", i % 2 ? "p1" : "second-password-long",
                                  false);
        done = true;
    });
    int reads = 0;
    while (!done.load() || reads == 0) {
        SAutoLoginElement seen;
        const bool found = store->FindElement("aa", seen);
        const bool first = seen.GetUser() == "first-user-name-long" && seen.GetPassword() == "p1";
        const bool second = seen.GetUser() == "u2" && seen.GetPassword() == "second-password-long";
        const bool initial = seen.GetUser() == "ann" && seen.GetPassword() == "secret";
        ++reads;
        if (!found || !(first || second || initial)) {
            ADD_FAILURE() << "torn or missing element: " << seen.GetUser();
            break;
        }
    }
    writer.join();
    EXPECT_EQ(store->GetElementCount(), 1u);
}

TEST_F(AutoLoginData, EveryChangeIsSavedOwnerOnlyAndLoadsBack) {
    {
        auto store = CAutoLoginDataProbe::Make();
        SAutoLoginElement a = Element("aa"), b = Element("bb", "u1");
        store->SetElement(a);
        store->SetElement(b);
        store->SetCredentials("aa", "ann", "pw", false);
        // The file holds the change before the store is gone.
        auto reader = CAutoLoginDataProbe::Make();
        EXPECT_TRUE(reader->AreCredentialsSet("aa"));
        EXPECT_FALSE(reader->AreCredentialsSet("bb"));  // not set: not written
        SAutoLoginElement loaded = Element("aa");
        reader->SetElement(loaded);
        EXPECT_EQ(loaded.GetUser(), "ann");
        EXPECT_EQ(loaded.GetPassword(), "pw");
        EXPECT_EQ(loaded.GetLogoffURL(), "");
        EXPECT_EQ(loaded.GetUniqueId(), "");
        EXPECT_FALSE(loaded.GetShared());
    }
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(NFileOpers::GetFullPath(CAutoLoginData::sm_prefs_file), host));
    struct stat st;
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(NFileOpers::FileExists(NFileOpers::GetFullPath(CAutoLoginData::sm_prefs_file_unencrypted)));
}

// A store that changes nothing writes nothing, not even at its end: the
// save in the destructor may run after the crypto library has shut down.
TEST_F(AutoLoginData, AStoreThatChangesNothingLeavesTheFileAlone) {
    {
        auto store = CAutoLoginDataProbe::Make();
        SAutoLoginElement a = Element("aa");
        store->SetElement(a);
        store->SetCredentials("aa", "ann", "pw", false);
    }
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(NFileOpers::GetFullPath(CAutoLoginData::sm_prefs_file), host));
    struct stat before;
    ASSERT_EQ(stat(host.c_str(), &before), 0);
    {
        auto store = CAutoLoginDataProbe::Make();
        EXPECT_TRUE(store->AreCredentialsSet("aa"));
        EXPECT_TRUE(store->Save());                       // same content: nothing written
        store->SetCredentials("aa", "ann", "pw", false);  // same values: nothing written
    }
    struct stat after;
    ASSERT_EQ(stat(host.c_str(), &after), 0);
    // Every write replaces the file (a new inode), so the same inode means
    // it was never written again.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(AutoLoginData, PasswordsNeverReachTheTrace) {
    CLoggerProbe::StartCapture();
    {
        auto store = CAutoLoginDataProbe::Make();
        SAutoLoginElement a = Element("aa");
        store->SetElement(a);
        store->SetCredentials("aa", "ann", "TopSecret99", true);
        store->DeleteCredentials("aa");
    }
    for (const std::string& record : CLoggerProbe::TakeRecords())
        EXPECT_EQ(record.find("TopSecret99"), std::string::npos);
    CLoggerProbe::StopCapture();
}

// Writes an encrypted file of given plain content, as the store would.
class CPlainWriter : public CPrefFile {
public:
    bool Write(const std::string& plain) {
        UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
        m_encryptedPath = NFileOpers::GetFullPath(CAutoLoginData::sm_prefs_file);
        return EncryptFromMemory(plain.data(), static_cast<DWORD>(plain.size()));
    }
};

std::string Record(const std::string& bssid, char close = '}') {
    std::string r = "{";
    for (const std::string& s : {bssid, std::string("id"), std::string("u"), std::string("p"), std::string()}) {
        for (int i = 0; i < 4; ++i) r += static_cast<char>((s.size() >> (8 * i)) & 0xFF);
        r += s;
    }
    r += std::string("\x01\x01\x01", 3);
    r += close;
    return r;
}

TEST_F(AutoLoginData, DamagedFilesLoadAsAnEmptyStore) {
    struct Case {
        const char* name;
        std::string plain;
        bool loaded;
    };
    const Case cases[] = {
        {"two good records", Record("aa") + Record("bb"), true},
        {"second record unclosed", Record("aa") + Record("bb", ']'), false},
        {"second record cut", Record("aa") + Record("bb").substr(0, 10), false},
        {"count past the end", Record("aa") + std::string("{\xff\xff\xff\x7f", 5), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CPlainWriter().Write(c.plain)) << c.name;
        auto store = CAutoLoginDataProbe::Make();
        EXPECT_EQ(store->AreCredentialsSet("aa"), c.loaded) << c.name;
        EXPECT_EQ(store->AreCredentialsSet("bb"), c.loaded) << c.name;
    }
}

}  // namespace

#include "CProviderAutoLoginData.h"

class CProviderAutoLoginDataProbe {
public:
    static std::unique_ptr<CProviderAutoLoginData> Make() {
        return std::unique_ptr<CProviderAutoLoginData>(new CProviderAutoLoginData());
    }
};

namespace {

SProviderAutoLoginElement ProviderElement(const std::u16string& provider, const std::string& user,
                                          const std::string& password) {
    SProviderAutoLoginElement e;
    e.SetProvider(provider);
    e.SetUser(user);
    e.SetPassword(password);
    e.SetValid(true);
    e.SetSet(true);
    return e;
}

class ProviderAutoLoginData : public zuvo::test::MachineRootTest {};

TEST_F(ProviderAutoLoginData, CredentialsPersistAtOnceAndDeletionsDisappear) {
    {
        auto store = CProviderAutoLoginDataProbe::Make();
        EXPECT_FALSE(store->IsPremiumUser());
        store->AddElement(ProviderElement(u"Alpha", "ann", "pw1"));
        store->AddElement(ProviderElement(u"Beta\u00e9", "bob", ""));
        store->AddElement(ProviderElement(u"Alpha", "amy", "pw2"));  // replaces, keeps its place
        EXPECT_TRUE(store->IsPremiumUser());
        EXPECT_TRUE(store->MarkCredentialsValidity(u"Beta\u00e9", false));
        EXPECT_FALSE(store->MarkCredentialsValidity(u"Gamma", true));

        SProviderAutoLoginElement out;
        {
            // What the file holds right now (a second object saves its own copy when it goes, so it goes first).
            auto reader = CProviderAutoLoginDataProbe::Make();
            ASSERT_TRUE(reader->GetData(u"Alpha", out));
            EXPECT_EQ(out.GetUser(), "amy");
            EXPECT_EQ(out.GetPassword(), "pw2");
            ASSERT_TRUE(reader->GetData(u"Beta\u00e9", out));
            EXPECT_EQ(out.GetPassword(), "");
            EXPECT_FALSE(out.GetValid());
            EXPECT_FALSE(reader->GetData(u"alpha", out));
        }

        store->DeleteCredentials(u"Alpha");
        store->DeleteCredentials(u"Beta\u00e9");
        EXPECT_TRUE(store->GetData(u"Alpha", out));  // kept in memory, set false
        EXPECT_FALSE(out.GetSet());
        // A removed secret is gone from memory too.
        EXPECT_EQ(out.GetUser() + out.GetPassword(), "");
        EXPECT_FALSE(store->IsPremiumUser());
        EXPECT_TRUE(store->Terminate());
        EXPECT_TRUE(store->Terminate());
    }
    auto restarted = CProviderAutoLoginDataProbe::Make();
    SProviderAutoLoginElement out;
    EXPECT_FALSE(restarted->GetData(u"Alpha", out));
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(NFileOpers::GetFullPath(CProviderAutoLoginData::sm_prefs_file), host));
    struct stat st;
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
