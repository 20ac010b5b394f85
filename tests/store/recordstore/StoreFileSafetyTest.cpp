// What the data store's files survive: a disk that fills up in the middle of
// a save, other local users watching the folder while secrets are saved, and
// a machine root that is refused. Each store runs in a child process of its
// own (fresh process-wide objects, as in the product).
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "CAPCache.h"
#include "CAutoLoginData.h"
#include "CCaptiveConnectFile.h"
#include "CCaptiveDump.h"
#include "CClientPrefs.h"
#include "CProviderAutoLoginData.h"
#include "CStatisticsDatabase.h"
#include "CUserPrefs.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "platform/Paths.h"

namespace {

namespace fsys = std::filesystem;

std::string Host(const std::u16string& path) {
    std::string host;
    zuvo::fs::ToHostPath(path.c_str(), host);
    return host;
}

std::string DataFolder() { return Host(NFileOpers::GetInstallPath()); }
// The profiles' folder: "Users" in the user's own folder of the machine.
std::string ProfilesFolder() { return Host(NFileOpers::GetUserFullPath(u"Users")); }

std::string Slurp(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CAPCacheItem CacheItem(UINT64 mac) {
    CAPCacheItem item;
    item.SetMacAddr(CMacAddr(mac));
    item.SetCategory(3);
    return item;
}

std::string Bssid(int i) { return "00:11:22:33:44:" + std::to_string(10 + i); }

// One file of the store: how a process saves it, in its `round`th version
// (round 0 small, later rounds larger), and whether the save reports its
// result. Each save returns what the store reported (true for a store whose
// save has no result).
struct SStoreFile {
    const char* name;
    const char16_t* file;  // in the data folder, or in the user's folder with inUserFolder
    bool reports;
    bool secret;
    bool (*save)(int round);
    // Loads the file as the store does at its start.
    void (*load)();
    // A desktop's own file: kept in the user's folder, not the data folder.
    bool inUserFolder = false;
};

bool SaveCache(int round) {
    CAPCache cache;
    cache.Load();
    for (int i = 0; i <= round * 40; ++i) {
        CAPCacheItem item = CacheItem(0x100000000ull + static_cast<UINT64>(round * 1000 + i));
        cache.StoreAP(item, false);
    }
    return cache.Save();
}

bool SaveStatistics(int round) {
    CStatisticsDatabase& db = CStatisticsDatabase::GetInstance();
    for (int i = 0; i < round * 20; ++i) db.AddProviderRecord(true, i, CZuvoString(u"net"), 0);
    return db.Save();
}

bool SaveAutoLogin(int round) {
    CAutoLoginData& store = CAutoLoginData::GetInstance();
    for (int i = 0; i <= round * 10; ++i) {
        SAutoLoginElement element;
        element.SetBssid(Bssid(i));
        element.SetSsid("net");
        store.SetElement(element);
        store.SetCredentials(Bssid(i), "user" + std::to_string(round), "password" + std::to_string(i), false);
    }
    return store.Save();
}

bool SaveProviderLogin(int round) {
    CProviderAutoLoginData& store = CProviderAutoLoginData::GetInstance();
    for (int i = 0; i <= round * 10; ++i) {
        SProviderAutoLoginElement element;
        element.SetProvider(u"Provider" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                            std::u16string(static_cast<size_t>(i / 26), u'x'));
        element.SetUser("user" + std::to_string(round));
        element.SetPassword("password" + std::to_string(i));
        element.SetSet(true);
        element.SetValid(true);
        store.AddElement(element);  // saves
    }
    return true;
}

bool SaveClientPrefs(int round) {
    CClientPrefs& prefs = CClientPrefs::GetInstance();
    prefs.Load();
    for (int i = 0; i <= round * 20; ++i) {
        CSsid ssid;
        ssid = u"private";
        CEncKey key;
        key = u"key-of-the-network";
        prefs.AddPrivateAP(static_cast<UINT64>(i), ssid, CMacAddr(static_cast<UINT64>(round * 1000 + i)), key, false);
    }
    prefs.Save();
    return true;
}

bool SaveUserProfile(int round) {
    CUserPrefs profile;
    profile.Load(u"ann", false);
    profile.SetUserName(u"ann");
    profile.SetPassword((u"password" + std::u16string(static_cast<size_t>(round), u'!')).c_str());
    profile.Save(u"ann");
    return true;
}

bool SaveCaptiveList(int round) {
    std::list<SHotspotGate> list;
    for (int i = 0; i <= round * 20; ++i) {
        SHotspotGate gate;
        std::u16string n = u"Portal" + std::u16string(static_cast<size_t>(i + 1), u'p');
        gate.m_name = n.c_str();
        gate.m_url = u"https://portal.example/login";
        list.push_back(gate);
    }
    CCaptiveConnectFile().Save(list);
    return true;
}

bool SaveCaptiveDump(int round) {
    std::list<CZuvoString> list;
    for (int i = 0; i <= round * 20; ++i) {
        std::u16string n = u"00:11:22:33:44:" + std::u16string(static_cast<size_t>(i + 1), u'5');
        list.push_back(CZuvoString(n.c_str()));
    }
    CCaptiveDump().Save(list);
    return true;
}

const SStoreFile kStoreFiles[] = {
    {"cache", u"APCache.inf", true, false, SaveCache, [] { CAPCache().Load(); }},
    {"statistics", u"Statistics.inf", true, false, SaveStatistics, [] { CStatisticsDatabase::GetInstance(); }},
    {"auto-login", u"ZuvoAutoLogin.inf", true, true, SaveAutoLogin, [] { CAutoLoginData::GetInstance(); }},
    {"provider-login", u"ZuvoProviderAutoLogin.inf", false, true, SaveProviderLogin,
     [] { CProviderAutoLoginData::GetInstance(); }},
    {"client", u"ZuvoClient.inf", false, true, SaveClientPrefs, [] { CClientPrefs::GetInstance().Load(); }},
    {"profile", u"Users\\ann.inf", false, true, SaveUserProfile, [] { CUserPrefs().Load(u"ann", false); }, true},
    {"captive-list", u"ZuvoCaptive.inf", false, false, SaveCaptiveList,
     [] {
         std::list<SHotspotGate> list;
         CCaptiveConnectFile().Load(&list);
     }},
    {"dump-list", u"ZuvoCaptiveDump.inf", false, false, SaveCaptiveDump,
     [] {
         std::list<CZuvoString> list;
         CCaptiveDump().Load(&list);
     }},
};

std::string StorePath(const SStoreFile& f) {
    return Host(f.inUserFolder ? NFileOpers::GetUserFullPath(f.file) : NFileOpers::GetFullPath(f.file));
}

const SStoreFile* StoreFile(const std::string& name) {
    for (const SStoreFile& f : kStoreFiles)
        if (name == f.name) return &f;
    return nullptr;
}

// args: store name, round, and "limited" to save while the process may write
// no more than a few bytes to any file (a full disk): the writes fail rather
// than end the process. Exit code 0 when the save reported what happened to
// it (success without a limit, failure under it).
ZUVO_CHILD_ROLE(store_save) {
    const SStoreFile* f = StoreFile(args.at(0));
    if (!f) return 100;
    bool limited = args.size() > 2 && args[2] == "limited";
    if (limited) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            8, 8
        };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 101;
    }
    bool saved = f->save(std::stoi(args.at(1)));
    if (!f->reports) return 0;
    return saved == !limited ? 0 : 1;
}

// Names in the data folder (and the profiles' folder) that a save left behind.
std::vector<std::string> Leftovers() {
    std::vector<std::string> left;
    for (const std::string& folder : {DataFolder(), ProfilesFolder()}) {
        std::error_code ec;
        for (auto& e : fsys::directory_iterator(folder, ec)) {
            std::string name = e.path().filename().string();
            if (name.rfind(".~zuvo-", 0) == 0 || name.find(".enc") != std::string::npos) left.push_back(name);
        }
    }
    return left;
}

class StoreFileSafety : public zuvo::test::MachineRootTest {};

TEST_F(StoreFileSafety, AStoreFileKeepsItsContentWhenTheDiskIsFullAndTheSaveSaysSo) {
    for (const SStoreFile& f : kStoreFiles) {
        SCOPED_TRACE(f.name);
        zuvo::test::ChildProcess first("store_save", {f.name, "0"});
        ASSERT_EQ(first.Wait(), 0);
        const std::string path = StorePath(f);
        const std::string before = Slurp(path);
        ASSERT_FALSE(before.empty());

        zuvo::test::ChildProcess full("store_save", {f.name, "3", "limited"});
        EXPECT_EQ(full.Wait(), 0) << "the save did not report its failure";
        EXPECT_EQ(Slurp(path), before);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

// Saves every secret store many times with the usual umask.
ZUVO_CHILD_ROLE(secret_saves) {
    umask(022);
    for (int round = 1; round <= 4; ++round)
        for (const SStoreFile& f : kStoreFiles)
            if (f.secret && !f.save(round)) return 1;
    return 0;
}

// Every entry of the folder that belongs to a secret file (its temporary
// files included) whose mode lets anyone but the owner in.
std::vector<std::string> OpenSecrets(const std::string& folder, bool allSecret) {
    std::vector<std::string> open;
    DIR* d = opendir(folder.c_str());
    if (!d) return open;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        bool secret = allSecret;
        for (const char* prefix : {"ZuvoAutoLogin.inf", "ZuvoProviderAutoLogin.inf", "ZuvoClient.inf"})
            secret = secret || name.rfind(prefix, 0) == 0;
        struct stat st {};
        if (secret && lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077))
            open.push_back(name);
    }
    closedir(d);
    return open;
}

TEST_F(StoreFileSafety, NoOneButTheOwnerCanReadASecretFileAtAnyMomentOfItsSaves) {
    // The folders exist before the watcher starts.
    NFileOpers::CreateFolder(NFileOpers::GetUserFullPath(u"Users"));
    zuvo::test::ChildProcess saver("secret_saves");
    const std::string data = DataFolder(), users = ProfilesFolder();
    std::set<std::string> seen;
    int looks = 0;
    for (bool done = false; !done;) {
        done = saver.HasExited();  // one more look after the last save
        for (const std::string& name : OpenSecrets(data, false)) seen.insert(name);
        for (const std::string& name : OpenSecrets(users, true)) seen.insert(name);
        ++looks;
    }
    EXPECT_EQ(saver.Wait(), 0);
    EXPECT_GT(looks, 1);
    EXPECT_EQ(seen, std::set<std::string>{});
}

ZUVO_CHILD_ROLE(store_load) {
    const SStoreFile* f = StoreFile(args.at(0));
    if (!f) return 100;
    f->load();
    return 0;
}

TEST_F(StoreFileSafety, ASecretFileFoundOpenToTheGroupIsNarrowedWhenLoaded) {
    for (const SStoreFile& f : kStoreFiles) {
        if (!f.secret) continue;
        SCOPED_TRACE(f.name);
        zuvo::test::ChildProcess save("store_save", {f.name, "1"});
        ASSERT_EQ(save.Wait(), 0);
        const std::string path = StorePath(f);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        const std::string before = Slurp(path);
        zuvo::test::ChildProcess load("store_load", {f.name});
        ASSERT_EQ(load.Wait(), 0);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(Slurp(path), before);  // narrowed, not rewritten
    }
}

// With the machine root given in the arguments (refused) and the working
// folder given too, saves every store; 0 when each reported its failure.
ZUVO_CHILD_ROLE(save_with_refused_root) {
    if (chdir(args.at(0).c_str()) != 0) return 100;
    int failures = 0;
    for (const SStoreFile& f : kStoreFiles) {
        bool saved = f.save(1);
        if (f.reports && saved) ++failures;
    }
    return failures;
}

TEST_F(StoreFileSafety, WithARefusedMachineRootNothingIsWrittenAnywhere) {
    const std::string refused = m_root.Path() + "/refused", work = m_root.Path() + "/work";
    ASSERT_EQ(mkdir(refused.c_str(), 0700), 0);
    ASSERT_EQ(chmod(refused.c_str(), 0777), 0);  // every user may write it: refused
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    zuvo::test::ChildProcess child("save_with_refused_root", {work}, {"ZUVO_ROOT=" + refused});
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_TRUE(fsys::is_empty(refused));
    std::vector<std::string> written;
    for (auto& e : fsys::recursive_directory_iterator(work)) written.push_back(e.path().string());
    EXPECT_EQ(written, std::vector<std::string>{});
}

}  // namespace
