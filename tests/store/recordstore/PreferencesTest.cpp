#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CClientPrefs.h"
#include "CUserPrefs.h"
#include "LittleEndianProbe.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "StoreFiles.h"
#include "UsageHelpers.h"
#include "platform/Paths.h"

class CClientPrefsProbe {
public:
    static std::unique_ptr<CClientPrefs> Make() { return std::unique_ptr<CClientPrefs>(new CClientPrefs()); }
};

using zuvo::test::AppSetting;
using zuvo::test::EncryptedDataFile;

namespace {

unsigned FileMode(const std::u16string& path) {
    std::string host;
    struct stat st {};
    if (!zuvo::fs::ToHostPath(path.c_str(), host) || stat(host.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

std::string Bytes(const std::vector<BYTE>& v) { return std::string(v.begin(), v.end()); }

void PutName(std::string& out, const std::u16string& name) {
    for (unsigned i = 0; i < 260; ++i) zuvo::test::PutLe<uint16_t>(out, i < name.size() ? name[i] : 0);
}

std::string PrivateRecord(UINT64 id, bool prioritized, BYTE macLast, char ssidFirst) {
    std::string r;
    zuvo::test::PutLe<UINT64>(r, id);
    r += static_cast<char>(prioritized ? 1 : 0);
    std::string ssid(32, '\0');
    ssid[0] = ssidFirst;
    r += ssid;
    r += std::string("\x00\x11\x22\x33\x44", 5) + static_cast<char>(macLast);
    r += std::string(64, static_cast<char>(macLast));
    return r;
}

// A client preferences file of the given version, with two private access
// points stored in descending MAC order.
std::string ClientFile(uint16_t version, DWORD count = 2) {
    std::string f;
    zuvo::test::PutLe<uint16_t>(f, version);
    zuvo::test::PutLe<DWORD>(f, 1234);    // client id
    zuvo::test::PutLe<DWORD>(f, 1111);    // software version of the writer
    zuvo::test::PutLe<DWORD>(f, 0xABCD);  // feature bitmap
    PutName(f, u"Ann");
    zuvo::test::PutLe<DWORD>(f, count);
    f += PrivateRecord(7, false, 0xBB, 'b');
    f += PrivateRecord(8, true, 0xAA, 'a');
    if (version >= 1) {
        zuvo::test::PutLe<DWORD>(f, 9);  // OS version of the writer
        zuvo::test::PutLe<DWORD>(f, 14);
        f += '\0';
    }
    if (version >= 2) zuvo::test::PutLe<DWORD>(f, 4242);
    return f;
}

class ClientPrefs : public zuvo::test::MachineRootTest {
protected:
    EncryptedDataFile File() {
        return EncryptedDataFile(zuvo::test::DataPath(u"ZuvoClient.inf").c_str(), NPassPhrases::PASS_PHRASE_COMMON);
    }
    void WritePlain(const std::string& plain) {
        ASSERT_TRUE(File().Write(std::vector<BYTE>(plain.begin(), plain.end())));
    }
};

CMacAddr PrefsMac(BYTE last) {
    const unsigned char bytes[6] = {0x00, 0x11, 0x22, 0x33, 0x44, last};
    return CMacAddr(bytes);
}

TEST_F(ClientPrefs, AVersionOneFileIsReadAndSavedAsVersionTwo) {
    AppSetting(NRegEntries::PROP_FORCE_REGISTRATION).Set(1u);
    WritePlain(ClientFile(1));
    auto prefs = CClientPrefsProbe::Make();
    unsigned osVersion = prefs->GetOSVer();
    prefs->SetUserID(99);
    prefs->Load();
    EXPECT_EQ(prefs->GetVersion(), 1);
    EXPECT_EQ(prefs->GetClientID(), 1234u);
    EXPECT_EQ(CClientPrefs::GetCNC(), 1234u);  // handed on to the registry
    EXPECT_EQ(prefs->GetSWVer(), 3930u);
    EXPECT_EQ(prefs->GetOSVer(), osVersion);
    EXPECT_EQ(prefs->GetFeatureBitmap(), 0xABCDu);
    EXPECT_EQ(std::u16string(prefs->GetLastUserName().c_str()), u"Ann");
    EXPECT_EQ(prefs->GetVerUpdateDays(), 14u);
    EXPECT_FALSE(prefs->GetNotifyNewVersion());
    EXPECT_EQ(prefs->GetUserID(), 99u);  // a version-1 file has none
    bool prioritized = false;
    EXPECT_TRUE(prefs->IsPrivateAP(PrefsMac(0xAA), &prioritized));
    EXPECT_TRUE(prioritized);
    CEncKey key;
    ASSERT_TRUE(prefs->GetPrivateAPKey(PrefsMac(0xBB), key));
    EXPECT_EQ(key.GetAt(63), 0xBB);

    prefs->Save();
    EXPECT_EQ(FileMode(zuvo::test::DataPath(u"ZuvoClient.inf")), 0600u);
    EXPECT_FALSE(NFileOpers::FileExists(zuvo::test::DataPath(u"ZuvoClient.inf.enc").c_str()));
    std::string saved = Bytes(File().Read());
    ASSERT_EQ(saved.size(), 538u + 2 * 111 + 13);
    EXPECT_EQ(zuvo::test::LeN(saved, 0, 2), 2u);
    EXPECT_EQ(zuvo::test::LeU32(saved, 6), 3930u);
    // Records in ascending MAC order; the running system's values after them.
    EXPECT_EQ(static_cast<BYTE>(saved[538 + 41 + 5]), 0xAA);
    EXPECT_EQ(static_cast<BYTE>(saved[538 + 111 + 41 + 5]), 0xBB);
    EXPECT_EQ(zuvo::test::LeU32(saved, 760), osVersion);
    EXPECT_EQ(zuvo::test::LeU32(saved, 764), 14u);
    EXPECT_EQ(saved[768], 0);
    EXPECT_EQ(zuvo::test::LeU32(saved, 769), 99u);

    // And it reads back, user id included.
    auto again = CClientPrefsProbe::Make();
    again->Load();
    EXPECT_EQ(again->GetVersion(), 2);
    EXPECT_EQ(again->GetUserID(), 99u);
    EXPECT_EQ(again->GetPrivateAPMap().size(), 2u);
}

TEST_F(ClientPrefs, ShortOldOrDamagedFilesLeaveWhatTheyDoNotHold) {
    struct SCase {
        const char* name;
        std::string file;
        bool forceRegistration;
        unsigned clientId, days, userId;
        bool notify;
        size_t privateAPs;
        const char16_t* lastUser;
    } cases[] = {
        {"version 2", ClientFile(2), true, 1234, 14, 4242, false, 2, u"Ann"},
        {"version 0", ClientFile(0), true, 1234, 7, 5, true, 2, u"Ann"},
        {"no registration finished", ClientFile(2), false, 0, 14, 4242, false, 2, u"Ann"},
        {"cut inside the name", ClientFile(2).substr(0, 100), true, 1234, 7, 5, true, 0, u"prev"},
        {"cut inside a record", ClientFile(2).substr(0, 538 + 150), true, 1234, 7, 5, true, 1, u"Ann"},
        {"count beyond the bytes", ClientFile(1, 0x7FFFFFFF), true, 1234, 7, 5, true, 2, u"Ann"},
        {"not encrypted", "", true, 0, 7, 5, true, 0, u"prev"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.forceRegistration) AppSetting(NRegEntries::PROP_FORCE_REGISTRATION).Set(1u);
        else AppSetting(NRegEntries::PROP_FORCE_REGISTRATION).Delete();
        if (c.file.empty()) ASSERT_TRUE(zuvo::test::WriteDataFile(u"ZuvoClient.inf", "plain text"));
        else WritePlain(c.file);
        auto prefs = CClientPrefsProbe::Make();
        prefs->SetUserID(5);
        prefs->SetLastUserName(u"prev");
        prefs->Load();
        EXPECT_EQ(prefs->GetClientID(), c.clientId);
        EXPECT_EQ(prefs->GetVerUpdateDays(), c.days);
        EXPECT_EQ(prefs->GetNotifyNewVersion(), c.notify);
        EXPECT_EQ(prefs->GetUserID(), c.userId);
        EXPECT_EQ(prefs->GetPrivateAPMap().size(), c.privateAPs);
        EXPECT_EQ(std::u16string(prefs->GetLastUserName().c_str()), c.lastUser);
        EXPECT_EQ(prefs->GetSWVer(), 3930u);
    }
}

TEST_F(ClientPrefs, ALastUserNameTooLongForItsFieldIsSavedEmpty) {
    for (auto [length, kept] : {std::pair<size_t, size_t>{259, 259}, {260, 0}, {300, 0}}) {
        auto prefs = CClientPrefsProbe::Make();
        std::u16string name(length, u'\u00e9');
        prefs->SetLastUserName(name.c_str());
        prefs->Save();
        auto again = CClientPrefsProbe::Make();
        again->Load();
        EXPECT_EQ(static_cast<size_t>(again->GetLastUserName().Length()), kept) << length;
    }
}

TEST_F(ClientPrefs, PrivateAccessPointsAreKeptByMac) {
    auto prefs = CClientPrefsProbe::Make();
    CSsid a, b, out;
    a = u"first";
    b = u"second";
    CEncKey key;
    prefs->AddPrivateAP(1, a, PrefsMac(1), key, false);
    prefs->AddPrivateAP(2, b, PrefsMac(1), key, true);  // the later entry of a MAC is kept
    prefs->AddPrivateAP(3, a, PrefsMac(2), key, false);
    ASSERT_EQ(prefs->GetPrivateAPMap().size(), 2u);
    EXPECT_EQ(prefs->GetPrivateAPEntry(PrefsMac(1))->m_id, 2u);
    bool prioritized = false;
    EXPECT_TRUE(prefs->GetPrioritized(PrefsMac(1), prioritized));
    EXPECT_TRUE(prioritized);
    EXPECT_FALSE(prefs->GetPrioritized(PrefsMac(9), prioritized));
    EXPECT_FALSE(prioritized);

    // A prioritized entry is removed all the same, but reported as not removed.
    EXPECT_FALSE(prefs->RemovePrivateAP(PrefsMac(1), out));
    EXPECT_EQ(prefs->GetPrivateAPEntry(PrefsMac(1)), nullptr);
    EXPECT_TRUE(prefs->SetPrioritized(3, true));
    EXPECT_FALSE(prefs->SetPrioritized(4, true));
    EXPECT_TRUE(prefs->RemovePrivateAP(UINT64{3}, out));
    EXPECT_TRUE(out == a);
    EXPECT_FALSE(prefs->RemovePrivateAP(UINT64{3}, out));
    EXPECT_TRUE(prefs->GetPrivateAPMap().empty());
}

TEST_F(ClientPrefs, InstallationValuesComeFromTheMachineHive) {
    AppSetting(NRegEntries::PROP_CAMPAIGN_ID).Set(17u);
    AppSetting(NRegEntries::PROP_DEF_OFFER_TOOLBAR_VAL).Set(2u);
    AppSetting(NRegEntries::PROP_DEF_DISPLAY_POPUPS_VAL).Set(1u);
    AppSetting(NRegEntries::PROP_REF_URL).Set(u"http://ref.example/");
    CClientPrefs::SetCampaignExist(0x01);
    EXPECT_EQ(CClientPrefs::GetCampaignID(), 17u);
    EXPECT_EQ(CClientPrefs::GetChannelID(), 0u);
    EXPECT_FALSE(CClientPrefs::GetDefOfferToolbar());  // only exactly 1 is true
    EXPECT_TRUE(CClientPrefs::GetDefDisplayPopups());
    EXPECT_EQ(CClientPrefs::IsCampaignExist(), 1);
    WCHAR url[64] = {};
    EXPECT_TRUE(CClientPrefs::GetReferingUrl(url, 64));
    EXPECT_EQ(std::u16string(url), u"http://ref.example/");
}

// --- per-user preferences ---

class UserPrefs : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { NRegEntries::SetPropUserId(nullptr); }
    static std::u16string ProfilePath(const std::u16string& name) {
        return std::u16string(NFileOpers::GetUserFullPath(u"Users")) + u"\\" + CUserPrefs::EncodeFileName(name) +
               u".inf";
    }
    static std::vector<BYTE> Plain(const std::u16string& name) {
        return EncryptedDataFile(ProfilePath(name).c_str(), NPassPhrases::PASS_PHRASE_PER_USER).Read();
    }
};

TEST_F(UserPrefs, TheGuestProfileIsMadeOnFirstUse) {
    CUserPrefs prefs;
    EXPECT_FALSE(prefs.Load(CUserPrefs::GUEST_USER_NAME, true));
    EXPECT_EQ(NRegEntries::PropUserId(), u"");
    std::vector<BYTE> plain = Plain(CUserPrefs::GUEST_USER_NAME);
    ASSERT_EQ(plain.size(), CUserPrefs::FILE_BYTES);
    EXPECT_EQ(zuvo::test::LeU32(Bytes(plain), 307), 0u);
    EXPECT_EQ(FileMode(ProfilePath(CUserPrefs::GUEST_USER_NAME)), 0600u);

    CUserPrefs guest;
    EXPECT_TRUE(guest.Load(CUserPrefs::GUEST_USER_NAME, false));
    EXPECT_TRUE(guest.GetUserNameW() == CZuvoString(CUserPrefs::GUEST_USER_NAME));
    EXPECT_TRUE(guest.GetPassword() == CZuvoString(u"pinkorchards"));
    EXPECT_TRUE(guest.IsGuest());
    std::u16string upper = CUserPrefs::GUEST_USER_NAME;
    for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? c - 32 : c;
    EXPECT_TRUE(CUserPrefs::IsGuest(upper.c_str()));
    EXPECT_FALSE(CUserPrefs::IsGuest(u"ann@example.org"));
    EXPECT_FALSE(CUserPrefs::IsGuest(nullptr));

    // A machine whose guest password setting differs uses its own.
    AppSetting(CUserPrefs::GUEST_PASSWORD_SETTING).Set(u"changed-here");
    NFileOpers::EraseFile(ProfilePath(CUserPrefs::GUEST_USER_NAME).c_str());
    CUserPrefs other;
    other.SetGuestUser();
    EXPECT_TRUE(other.GetPassword() == CZuvoString(u"changed-here"));
    EXPECT_TRUE(other.IsGuest());
    CUserPrefs reread;
    EXPECT_TRUE(reread.Load(CUserPrefs::GUEST_USER_NAME, false));
    EXPECT_TRUE(reread.GetPassword() == CZuvoString(u"changed-here"));
}

TEST_F(UserPrefs, AProfileRoundTripsWhatTheFileHolds) {
    CUserPrefs prefs;
    prefs.SetUserName(u"ann@example.org");
    prefs.SetNickName(u"Annie");
    prefs.SetPassword(std::u16string(259, u'p').c_str());
    prefs.SetTagLine(u"hello");
    prefs.SetLocation(u"Z\u00fcrich");
    prefs.SetAge(30);
    prefs.SetGender(2);
    CAcnrInf acnr = prefs.GetACNRInfo();
    acnr.m_id = 0x0102030405060708ULL;
    acnr.m_number = 513;
    acnr.m_byte2 = 9;
    prefs.SetACNRInfo(acnr);
    prefs.SetUserID(42);
    EXPECT_EQ(NRegEntries::PropUserId(), u"Software\\Telvora\\Zuvo\\UserId42");
    prefs.Save(nullptr);
    EXPECT_EQ(FileMode(ProfilePath(u"ann@example.org")), 0600u);
    EXPECT_EQ(Plain(u"ann@example.org").size(), CUserPrefs::FILE_BYTES);

    NRegEntries::SetPropUserId(nullptr);
    CUserPrefs loaded;
    loaded.SetAge(7);
    ASSERT_TRUE(loaded.Load(u"ann@example.org", true));
    EXPECT_EQ(NRegEntries::PropUserId(), u"Software\\Telvora\\Zuvo\\UserId42");
    EXPECT_EQ(loaded.GetUserID(), 42u);
    EXPECT_TRUE(loaded.GetNickName() == CZuvoString(u"Annie"));
    EXPECT_EQ(loaded.GetPassword().Length(), 259);
    EXPECT_TRUE(loaded.GetTagLine().IsEmpty());
    EXPECT_TRUE(loaded.GetLocation().IsEmpty());
    EXPECT_STREQ(loaded.GetACNRInfo().m_text, "Z\xfcrich");  // the location survives as the record's text
    EXPECT_EQ(loaded.GetACNRInfo().m_id, 0x0102030405060708ULL);
    EXPECT_EQ(loaded.GetACNRInfo().m_number, 513);
    EXPECT_EQ(loaded.GetACNRInfo().m_byte2, 9);
    EXPECT_EQ(loaded.GetAge(), 7);  // never stored, left as it was
    EXPECT_FALSE(loaded.IsGuest());

    // A password too long for its field is saved empty; clearing the record saves at once.
    loaded.SetPassword(std::u16string(260, u'p').c_str());
    loaded.ClearACNRInfo();
    CUserPrefs third;
    ASSERT_TRUE(third.Load(u"ann@example.org", false));
    EXPECT_TRUE(third.GetPassword().IsEmpty());
    EXPECT_EQ(third.GetACNRInfo().m_id, 0u);
    EXPECT_STREQ(third.GetACNRInfo().m_text, "");
}

TEST_F(UserPrefs, AProfileCutShortOrLongerThanItsLayoutIsRefused) {
    CUserPrefs prefs;
    prefs.SetUserName(u"ann");
    prefs.SetPassword(u"secret");
    prefs.SetUserID(7);
    prefs.Save(nullptr);
    const std::vector<BYTE> whole = Plain(u"ann");
    ASSERT_EQ(whole.size(), CUserPrefs::FILE_BYTES);
    struct SCase {
        size_t size;
        bool loads;
    } cases[] = {{0, false},
                 {1, false},
                 {CUserPrefs::FILE_BYTES - 1, false},
                 {CUserPrefs::FILE_BYTES, true},
                 {CUserPrefs::FILE_BYTES + 1, false},
                 {CUserPrefs::FILE_BYTES + 4000, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<BYTE> plain = whole;
        plain.resize(c.size, BYTE{1});
        ASSERT_TRUE(EncryptedDataFile(ProfilePath(u"ann").c_str(), NPassPhrases::PASS_PHRASE_PER_USER).Write(plain));
        CUserPrefs loaded;
        loaded.SetUserName(u"before");
        EXPECT_EQ(loaded.Load(u"ann", false), c.loads);
        // A refused profile leaves the fields reset, not read from a part.
        EXPECT_TRUE(loaded.GetUserNameW() == CZuvoString(c.loads ? u"ann" : u""));
        EXPECT_TRUE(loaded.GetPassword() == CZuvoString(c.loads ? u"secret" : u""));
        EXPECT_EQ(loaded.GetUserID(), c.loads ? 7u : 0u);
    }
}

TEST_F(UserPrefs, EveryUserNameStaysInsideTheUsersFolderUnderItsOwnFile) {
    const std::u16string names[] = {u"ann",    u"Ann", u"../evil", u"..",  u".",      u"a/b",    u"a\\b",
                                    u"x%0041", u"xA",  u"C:x",     u"a b", u"\u4e2d", u".hidden"};
    std::set<std::u16string> files;
    for (const std::u16string& name : names) {
        std::u16string file = CUserPrefs::EncodeFileName(name);
        SCOPED_TRACE(std::string(file.begin(), file.end()));
        EXPECT_EQ(file.find_first_of(u"/\\:"), std::u16string::npos);
        EXPECT_NE(file[0], u'.');
        EXPECT_TRUE(files.insert(file).second);
        CUserPrefs prefs;
        prefs.SetUserName(name.c_str());
        prefs.SetNickName(name.c_str());
        prefs.Save(nullptr);
    }
    // Each profile holds its own user; nothing was written outside "Users".
    for (const std::u16string& name : names) {
        CUserPrefs prefs;
        ASSERT_TRUE(prefs.Load(name.c_str(), false));
        EXPECT_TRUE(prefs.GetNickName() == CZuvoString(name.c_str()));
    }
    EXPECT_EQ(NFileOpers::GetFolderFilesNum(NFileOpers::GetUserFullPath(u"Users")), static_cast<int>(std::size(names)));
    EXPECT_FALSE(NFileOpers::FileExists(zuvo::test::DataPath(u"evil.inf").c_str()));

    // No usable file name: nothing is loaded or saved.
    CUserPrefs none;
    EXPECT_FALSE(none.Load(u"", false));
    EXPECT_FALSE(none.Load(std::u16string(200, u'/').c_str(), false));
    none.Save(u"");
    EXPECT_EQ(NFileOpers::GetFolderFilesNum(NFileOpers::GetUserFullPath(u"Users")), static_cast<int>(std::size(names)));
}

TEST_F(UserPrefs, ArrayFormsAreCutToTheirArrays) {
    CUserPrefs prefs;
    prefs.SetNickName(std::string(40, 'n').c_str());
    char nick[32];
    std::memset(nick, 'x', sizeof nick);
    prefs.GetNickName(nick);
    EXPECT_EQ(std::string(nick, 32), std::string(32, 'n'));
    prefs.SetTagLine("short");
    char tag[64];
    std::memset(tag, 'x', sizeof tag);
    prefs.GetTagLine(tag);
    EXPECT_STREQ(tag, "short");
    EXPECT_EQ(tag[63], 0);
    // The record's text always ends in a zero.
    prefs.SetLocation(std::u16string(400, u'l').c_str());
    EXPECT_EQ(std::strlen(prefs.GetACNRInfo().m_text), CAcnrInf::TEXT_BYTES - 1);
}

TEST_F(UserPrefs, CommunitySettingsFollowTheCurrentUser) {
    CUserPrefs prefs;
    prefs.SetUserID(1);
    CUserPrefs::SetDoAutoMap(1);
    CUserPrefs::SetCreditAutoMap(2);
    CUserPrefs::SetSeenBy(3);
    CUserPrefs::SetShowFriendsTo(4);
    EXPECT_TRUE(CUserPrefs::IsDoAutoMap());
    EXPECT_FALSE(CUserPrefs::IsCreditAutoMap());  // only exactly 1 is true
    EXPECT_EQ(CUserPrefs::GetSeenBy(), 3);
    EXPECT_EQ(CUserPrefs::GetShowFriendsTo(), 4);
    prefs.SetUserID(2);
    EXPECT_FALSE(CUserPrefs::IsDoAutoMap());
    EXPECT_EQ(CUserPrefs::GetSeenBy(), 0);
}

}  // namespace
