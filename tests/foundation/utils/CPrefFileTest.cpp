// The encrypted preference-file base: saves replace the encrypted file in
// one step, loads decrypt into memory (or into an owner-only plain copy for
// readers that need a file), and the pass phrases are machine settings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CMachineProperty.h"
#include "CPrefFile.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"

namespace {

namespace fsys = std::filesystem;

std::vector<BYTE> Pattern(size_t n, uint32_t seed) {
    std::vector<BYTE> v(n);
    for (auto& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<BYTE>(seed >> 16);
    }
    return v;
}

// A preference file of the data folder, with the base's operations in reach.
class TestPrefFile : public CPrefFile {
public:
    explicit TestPrefFile(const char16_t* name, NPassPhrases::EPassPhrase phrase = NPassPhrases::PASS_PHRASE_COMMON) {
        UsePassPhrase(phrase);
        m_encryptedPath = NFileOpers::GetFullPath(name);
        m_plainPath = m_encryptedPath;
        m_plainPath += u".enc";
    }
    bool Save(const std::vector<BYTE>& data) { return EncryptFromMemory(data.data(), static_cast<DWORD>(data.size())); }
    bool Load(std::vector<BYTE>& data) { return DecryptToMemory(data); }
    const char* PassPhrase() const { return m_passPhrase; }
    const int* Tag() const { return m_tag; }

    using CPrefFile::CreatePlainCopy;
    using CPrefFile::Decrypt;
    using CPrefFile::DeleteUnEncryptedFile;
    using CPrefFile::Encrypt;
    using CPrefFile::EncryptPlainCopy;
    using CPrefFile::LimitContent;
    using CPrefFile::m_encryptedPath;
    using CPrefFile::m_plainPath;
    using CPrefFile::MakeTag;
    using CPrefFile::StrToArray;
};

std::string HostOf(const CZuvoString& path) {
    std::string host;
    zuvo::fs::ToHostPath(path.c_str(), host);
    return host;
}

std::vector<BYTE> Slurp(const std::string& host) {
    std::ifstream f(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

unsigned ModeOf(const std::string& host) {
    struct stat st {};
    return stat(host.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

std::vector<std::string> DataFolderNames() {
    std::vector<std::string> names;
    std::string folder;
    zuvo::fs::ToHostPath(NFileOpers::GetInstallPath(), folder);
    for (const auto& e : fsys::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using PrefFile = zuvo::test::MachineRootTest;

TEST_F(PrefFile, SavedContentLoadsBackAndOnlyTheEncryptedFileIsAtRest) {
    for (size_t n : {size_t{0}, size_t{16}, size_t{70000}}) {
        auto content = Pattern(n, static_cast<uint32_t>(n) + 1);
        TestPrefFile file(u"Prefs.inf");
        ASSERT_TRUE(file.Save(content)) << n;
        EXPECT_EQ(DataFolderNames(), std::vector<std::string>{"Prefs.inf"}) << n;
        auto stored = Slurp(HostOf(file.m_encryptedPath));
        DCipher cipher;
        EXPECT_NE(cipher.GetSignature(stored.data(), stored.size()), nullptr) << n;
        if (n) {
            EXPECT_EQ(std::search(stored.begin(), stored.end(), content.begin(), content.begin() + 16), stored.end());
        }

        TestPrefFile reader(u"Prefs.inf");
        std::vector<BYTE> back{1, 2, 3};
        ASSERT_TRUE(reader.Load(back)) << n;
        EXPECT_EQ(back, content) << n;
        // The reader took the file's tag.
        EXPECT_TRUE(std::equal(file.Tag(), file.Tag() + DCipher::TAG_LENGTH, reader.Tag()));
    }
}

TEST_F(PrefFile, AMissingOrPlainFileDoesNotLoad) {
    TestPrefFile file(u"Absent.inf");
    std::vector<BYTE> data{7};
    EXPECT_FALSE(file.Load(data));
    EXPECT_TRUE(data.empty());
    std::ofstream(HostOf(file.m_encryptedPath)) << "[Section]\nKey=Value\n";
    EXPECT_FALSE(file.Load(data));
    EXPECT_FALSE(file.Decrypt());
    EXPECT_FALSE(fsys::exists(HostOf(file.m_plainPath)));
}

TEST_F(PrefFile, ContentBeyondWhatTheFormatCanHoldIsRefused) {
    struct Case {
        DWORD limit;
        size_t size;
        bool loads;
    } cases[] = {
        {1000, 1000, true},
        {1000, 1001, false},  // within the cipher's padding: caught after decrypting
        {1000, 5000, false},  // refused by the file's size, before anything is read
        {CPrefFile::DEFAULT_MAX_PLAIN_BYTES, CPrefFile::DEFAULT_MAX_PLAIN_BYTES, true},
        {CPrefFile::DEFAULT_MAX_PLAIN_BYTES, CPrefFile::DEFAULT_MAX_PLAIN_BYTES + 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.size));
        ASSERT_TRUE(TestPrefFile(u"Capped.inf").Save(Pattern(c.size, 5)));
        TestPrefFile reader(u"Capped.inf");
        if (c.limit != CPrefFile::DEFAULT_MAX_PLAIN_BYTES) reader.LimitContent(c.limit);
        std::vector<BYTE> data{1};
        EXPECT_EQ(reader.Load(data), c.loads);
        EXPECT_EQ(data.size(), c.loads ? c.size : 0u);
        if (c.size > c.limit + 16) {
            // Nor is it decrypted for a reader that needs a file.
            EXPECT_FALSE(reader.Decrypt());
            EXPECT_FALSE(fsys::exists(HostOf(reader.m_plainPath)));
        }
    }
}

ZUVO_CHILD_ROLE(pref_file_read_then_write) {
    TestPrefFile file(u"Shared.inf");
    std::vector<BYTE> data;
    if (!file.Load(data) || data != Pattern(5000, 1)) return 2;
    return file.Save(Pattern(7000, 2)) ? 0 : 3;
}

TEST_F(PrefFile, AFileWrittenByOneProcessIsReadByAnother) {
    TestPrefFile file(u"Shared.inf");
    ASSERT_TRUE(file.Save(Pattern(5000, 1)));
    zuvo::test::ChildProcess child("pref_file_read_then_write");
    ASSERT_EQ(child.Wait(), 0);
    std::vector<BYTE> data;
    ASSERT_TRUE(file.Load(data));
    EXPECT_EQ(data, Pattern(7000, 2));
}

ZUVO_CHILD_ROLE(pref_file_save_repeatedly) {
    TestPrefFile file(u"Busy.inf");
    auto content = Pattern(30000, static_cast<uint32_t>(std::stoul(args.at(0))));
    for (int i = 0; i < 40; ++i)
        if (!file.Save(content)) return 2;
    return 0;
}

TEST_F(PrefFile, SavesFromTwoProcessesAtOnceAlwaysLeaveOneWholeFile) {
    TestPrefFile file(u"Busy.inf");
    ASSERT_TRUE(file.Save(Pattern(30000, 1)));
    const auto first = Pattern(30000, 1), second = Pattern(30000, 2);
    zuvo::test::ChildProcess a("pref_file_save_repeatedly", {"1"}), b("pref_file_save_repeatedly", {"2"});
    // Read all the while: every load is one of the two contents, never a mix.
    int loads = 0;
    for (;;) {
        std::vector<BYTE> data;
        ASSERT_TRUE(file.Load(data));
        ASSERT_TRUE(data == first || data == second);
        ++loads;
        if (a.HasExited() && b.HasExited()) break;
    }
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    EXPECT_GT(loads, 0);
    EXPECT_EQ(DataFolderNames(), std::vector<std::string>{"Busy.inf"});
}

// Saves a large content while the process may write no more than the given
// number of bytes to a file: "killed" lets the size signal end the process
// in the middle of the save, "failed" makes the write fail instead.
ZUVO_CHILD_ROLE(pref_file_save_cut_short) {
    TestPrefFile file(u"Cut.inf");  // reads its pass phrase before the limit
    bool killed = args.at(0) == "killed";
    signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    struct rlimit noCore {
        0, 0
    };
    setrlimit(RLIMIT_CORE, &noCore);
    struct rlimit limit {
        100000, 100000
    };
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    return file.Save(Pattern(300000, 9)) ? 4 : 0;
}

TEST_F(PrefFile, ASaveInterruptedBeforeTheRenameLeavesThePreviousFileReadable) {
    const auto previous = Pattern(50000, 3);
    TestPrefFile file(u"Cut.inf");
    ASSERT_TRUE(file.Save(previous));
    const auto stored = Slurp(HostOf(file.m_encryptedPath));

    zuvo::test::ChildProcess killed("pref_file_save_cut_short", {"killed"});
    EXPECT_EQ(killed.Wait(), -1);  // ended by the signal, in the middle of writing
    zuvo::test::ChildProcess failed("pref_file_save_cut_short", {"failed"});
    EXPECT_EQ(failed.Wait(), 0);  // the save reported its failure

    EXPECT_EQ(Slurp(HostOf(file.m_encryptedPath)), stored);
    std::vector<BYTE> data;
    ASSERT_TRUE(file.Load(data));
    EXPECT_EQ(data, previous);
    // The next save works and loads back.
    ASSERT_TRUE(file.Save(Pattern(300000, 9)));
    ASSERT_TRUE(file.Load(data));
    EXPECT_EQ(data, Pattern(300000, 9));
}

ZUVO_CHILD_ROLE(pref_file_load) {
    std::vector<BYTE> data;
    return TestPrefFile(u"Cut.inf").Load(data) && data == Pattern(50000, 3) ? 0 : 2;
}

TEST_F(PrefFile, TheFirstUseAfterACrashRemovesTheCrashsLeftovers) {
    TestPrefFile file(u"Cut.inf");
    ASSERT_TRUE(file.Save(Pattern(50000, 3)));
    zuvo::test::ChildProcess killed("pref_file_save_cut_short", {"killed"});
    ASSERT_EQ(killed.Wait(), -1);
    // A plain copy a crash left a while ago holds a secret in the clear; one
    // made just now may be being parsed.
    const std::string folder = HostOf(NFileOpers::GetInstallPath());
    std::ofstream(folder + "/Old.inf.enc") << "[Secret]\r\nKey=clear\r\n";
    std::ofstream(folder + "/New.inf.enc") << "[Secret]\r\nKey=clear\r\n";
    struct timespec old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    utimensat(AT_FDCWD, (folder + "/Old.inf.enc").c_str(), old, 0);
    auto names = DataFolderNames();
    ASSERT_EQ(names.size(), 4u);  // with the killed save's temporary
    EXPECT_EQ(names[1].rfind("Cut.inf.enc-", 0), 0u);

    zuvo::test::ChildProcess next("pref_file_load");
    EXPECT_EQ(next.Wait(), 0);
    EXPECT_EQ(DataFolderNames(), (std::vector<std::string>{"Cut.inf", "New.inf.enc"}));
}

TEST_F(PrefFile, APlainCopyForAFileReaderIsTheOwnersOnlyAndGoesAtOnce) {
    TestPrefFile file(u"List.inf");
    const std::string text = "[Section]\r\nKey=Value\r\n";
    ASSERT_TRUE(file.Save(std::vector<BYTE>(text.begin(), text.end())));
    ASSERT_TRUE(file.Decrypt());
    const std::string plain = HostOf(file.m_plainPath);
    EXPECT_EQ(ModeOf(plain), 0600u);
    WCHAR value[64] = {};
    GetPrivateProfileStringW(u"Section", u"Key", u"", value, 64, file.m_plainPath.c_str());
    EXPECT_EQ(std::u16string(value), u"Value");
    file.DeleteUnEncryptedFile();
    EXPECT_FALSE(fsys::exists(plain));
    EXPECT_EQ(DataFolderNames(), std::vector<std::string>{"List.inf"});
}

TEST_F(PrefFile, AnIniWriterSavesThroughAnOwnerOnlyPlainCopy) {
    TestPrefFile file(u"Urls.inf");
    ASSERT_TRUE(file.CreatePlainCopy());
    const std::string plain = HostOf(file.m_plainPath);
    ASSERT_TRUE(WritePrivateProfileStringW(u"HotspotGateUrls", u"Num", u"1", file.m_plainPath.c_str()));
    EXPECT_EQ(ModeOf(plain), 0600u);  // the ini writer's rewrite kept it private
    ASSERT_TRUE(file.EncryptPlainCopy());
    EXPECT_FALSE(fsys::exists(plain));

    TestPrefFile reader(u"Urls.inf");
    ASSERT_TRUE(reader.Decrypt());
    EXPECT_EQ(GetPrivateProfileIntW(u"HotspotGateUrls", u"Num", 0, reader.m_plainPath.c_str()), 1u);
    reader.DeleteUnEncryptedFile();
    // Without a plain copy there is nothing to save.
    EXPECT_FALSE(file.EncryptPlainCopy());
}

TEST_F(PrefFile, EncryptTurnsAPlainFileIntoAnEncryptedOneInPlace) {
    TestPrefFile file(u"InPlace.inf");
    const auto content = Pattern(1234, 4);
    std::ofstream(HostOf(file.m_encryptedPath), std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    file.Encrypt();
    const auto stored = Slurp(HostOf(file.m_encryptedPath));
    std::vector<BYTE> data;
    ASSERT_TRUE(file.Load(data));
    EXPECT_EQ(data, content);
    // Already encrypted: left alone.
    file.Encrypt();
    EXPECT_EQ(Slurp(HostOf(file.m_encryptedPath)), stored);
}

class PassPhrase : public zuvo::test::MachineRootTest {
protected:
    static void SetSetting(const char16_t* value) {
        CMachineProperty(u"PrefFilesPassPhrase", NRegEntries::APP_PROP_PATH).Set(value);
    }
};

TEST_F(PassPhrase, TheMachineSettingReplacesTheBuiltInValue) {
    EXPECT_STREQ(TestPrefFile(u"P.inf").PassPhrase(), "MuLiRaFeTo");
    EXPECT_STREQ(TestPrefFile(u"P.inf", NPassPhrases::PASS_PHRASE_PER_USER).PassPhrase(), "BlUeFoXrIvEr");
    // Nothing is written to the machine hive.
    WCHAR probe[40];
    EXPECT_FALSE(CMachineProperty(u"PrefFilesPassPhrase", NRegEntries::APP_PROP_PATH).GetStr(probe, 40));

    TestPrefFile before(u"P.inf");
    const auto content = Pattern(2000, 6);
    ASSERT_TRUE(before.Save(content));
    SetSetting(u"AnotherPhrase");
    TestPrefFile after(u"P.inf");
    EXPECT_STREQ(after.PassPhrase(), "AnotherPhrase");
    std::vector<BYTE> data;
    after.Load(data);
    EXPECT_NE(data, content);  // the other key reads something else
    ASSERT_TRUE(after.Save(content));
    ASSERT_TRUE(TestPrefFile(u"P.inf").Load(data));
    EXPECT_EQ(data, content);
}

TEST_F(PassPhrase, UnusableSettingsFallBackToTheBuiltInValue) {
    const std::u16string tooLong(30, u'x');
    const char16_t* values[] = {u"", tooLong.c_str(), u"wide \u0101 text"};
    for (const char16_t* value : values) {
        SetSetting(value);
        EXPECT_STREQ(TestPrefFile(u"P.inf").PassPhrase(), "MuLiRaFeTo");
    }
    CMachineProperty(u"PrefFilesPassPhrase", NRegEntries::APP_PROP_PATH).Set(DWORD{5});
    EXPECT_STREQ(TestPrefFile(u"P.inf").PassPhrase(), "MuLiRaFeTo");
    const std::u16string longest(29, u'y');
    SetSetting(longest.c_str());
    EXPECT_EQ(std::string(TestPrefFile(u"P.inf").PassPhrase()), std::string(29, 'y'));
}

// The helpers' object names a file of the data folder: each test has its own
// machine root, as every test does.
using PrefFileHelpers = zuvo::test::MachineRootTest;

TEST_F(PrefFileHelpers, StrToArrayFillsAFixedFieldWithoutATerminator) {
    TestPrefFile file(u"Unused.inf");
    struct Case {
        const char16_t* text;
        unsigned dstSize, maxLen;
        std::string expected;
    } cases[] = {
        {u"abcdefg", 8, 5, std::string("abcde\0\0\0", 8)},
        {u"abcdefghij", 8, 8, "abcdefgh"},
        {u"abcdefghij", 4, 9, "abcd"},  // never beyond the field
        {u"\u00e9\u0101", 4, 4, std::string("\xe9?\0\0", 4)},
        {nullptr, 3, 3, std::string(3, '\0')},
    };
    for (const auto& c : cases) {
        char field[16];
        std::memset(field, 'Z', sizeof field);
        file.StrToArray(field, c.dstSize, c.maxLen, c.text);
        EXPECT_EQ(std::string(field, c.dstSize), c.expected);
        EXPECT_EQ(field[c.dstSize], 'Z');
    }
    std::u16string huge(400, u'q');
    char big[300];
    file.StrToArray(big, sizeof big, sizeof big, huge.c_str());
    EXPECT_EQ(std::string(big, 260), std::string(259, 'q') + '\0');
}

TEST_F(PrefFileHelpers, MakeTagTakesDigitsOrDrawsThem) {
    TestPrefFile file(u"Unused.inf");
    file.MakeTag("1234567890123456789");
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(std::equal(expected, expected + 19, file.Tag()));
    file.MakeTag("98");
    EXPECT_EQ(file.Tag()[0], 9);
    EXPECT_EQ(file.Tag()[1], 8);
    EXPECT_EQ(file.Tag()[18], 0);
    file.MakeTag(nullptr);
    for (int i = 0; i < 19; ++i) EXPECT_TRUE(file.Tag()[i] >= 0 && file.Tag()[i] <= 9);
}

}  // namespace
