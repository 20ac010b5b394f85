#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "MachineRootFixture.h"
#include "NDigitalSignature.h"
#include "NFileOpers.h"
#include "NWinOnlyGlobals.h"
#include "NWinOnlySharedGlobals.h"
#include "NZipOpers.h"
#include "RegistryTreeExport.h"
#include "SigningKey.h"
#include "ZipReader.h"
#include "platform/Clipboard.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "platform/Text.h"
#include "platform/Trust.h"

namespace {

namespace fsys = std::filesystem;

std::string Host(const WCHAR* path) {
    std::string host;
    EXPECT_TRUE(zuvo::fs::ToHostPath(path, host));
    return host;
}

std::string Slurp(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Random(size_t n) {
    std::string s(n, '\0');
    std::mt19937 gen(7);
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// ---- ZIP archives ----

TEST(ZipOpers, ZipMemBufHoldsOneEntryStamWithTheBytes) {
    for (const std::string& data : {std::string(1000, 'z'), Random(1000)}) {
        DWORD length = 0;
        BYTE* zip = NZipOpers::ZipMemBuf(reinterpret_cast<const BYTE*>(data.data()), 1000, &length);
        ASSERT_NE(zip, nullptr);
        EXPECT_LT(length, 1500u);
        std::vector<zuvo::test::ZipEntry> entries;
        std::string why;
        ASSERT_TRUE(zuvo::test::ReadZip(std::string(reinterpret_cast<char*>(zip), length), entries, &why)) << why;
        delete[] zip;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "Stam");
        EXPECT_EQ(entries[0].data, data);
    }
}

TEST(ZipOpers, HandleLifecycleAndFailures) {
    EXPECT_EQ(NZipOpers::CreateZip(nullptr, 1000, NZipOpers::ZIP_FILENAME), nullptr);
    EXPECT_EQ(NZipOpers::CreateZip(nullptr, 0, NZipOpers::ZIP_MEMORY), nullptr);
    EXPECT_NE(NZipOpers::ZipAdd(nullptr, u"a", "x", 1, NZipOpers::ZIP_MEMORY), NZipOpers::ZR_OK);

    HZIP zip = NZipOpers::CreateZip(nullptr, 2000, NZipOpers::ZIP_MEMORY);
    ASSERT_NE(zip, nullptr);
    EXPECT_NE(NZipOpers::ZipAdd(zip, u"a", "x", 1, NZipOpers::ZIP_FILENAME), NZipOpers::ZR_OK);
    ASSERT_EQ(NZipOpers::ZipAdd(zip, u"a", "x", 1, NZipOpers::ZIP_MEMORY), NZipOpers::ZR_OK);
    void* memory = nullptr;
    DWORD length = 0;
    ASSERT_EQ(NZipOpers::ZipGetMemory(zip, &memory, &length), NZipOpers::ZR_OK);
    EXPECT_NE(NZipOpers::ZipAdd(zip, u"b", "y", 1, NZipOpers::ZIP_MEMORY), NZipOpers::ZR_OK);
    std::vector<zuvo::test::ZipEntry> entries;
    ASSERT_TRUE(zuvo::test::ReadZip(std::string(static_cast<char*>(memory), length), entries));
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(NZipOpers::CloseZip(zip), NZipOpers::ZR_OK);
    EXPECT_NE(NZipOpers::CloseZip(zip), NZipOpers::ZR_OK);  // no longer a handle

    // Data that does not fit the capacity fails, and so does everything after.
    std::string noise = Random(3000);
    zip = NZipOpers::CreateZip(nullptr, 1000, NZipOpers::ZIP_MEMORY);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(NZipOpers::ZipAdd(zip, u"n", noise.data(), 3000, NZipOpers::ZIP_MEMORY), NZipOpers::ZR_MEMSIZE);
    EXPECT_NE(NZipOpers::ZipGetMemory(zip, &memory, &length), NZipOpers::ZR_OK);
    EXPECT_NE(NZipOpers::CloseZip(zip), NZipOpers::ZR_OK);
    length = 7;
    EXPECT_EQ(NZipOpers::ZipMemBuf(nullptr, 5, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

// ---- Registry export ----

class RegistryExport : public zuvo::test::MachineRootTest {
protected:
    void Set(HKEY key, const WCHAR* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    HKEY Create(const WCHAR* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    void SetString(HKEY key, const WCHAR* name, DWORD type, std::u16string_view s) {
        Set(key, name, type, s.data(), static_cast<DWORD>((s.size() + 1) * 2));
    }
    void Fill() {
        HKEY key = Create(u"Software\\Telvora\\Zuvo");
        SetString(key, u"Name", REG_SZ, u"a\"b\\c\u00e9\u0001\u4e2d");
        DWORD count = 300;
        Set(key, u"Count", REG_DWORD, &count, 4);
        BYTE blob[20];
        for (int i = 0; i < 20; ++i) blob[i] = static_cast<BYTE>(i);
        Set(key, u"Blob", REG_BINARY, blob, 20);
        SetString(key, u"Path", REG_EXPAND_SZ, u"%TEMP%\\x");
        Set(key, u"Multi", REG_MULTI_SZ, u"a\0b\0", 10);
        ULONGLONG one = 1;
        Set(key, u"Big", REG_QWORD, &one, 8);
        SetString(key, u"", REG_SZ, u"d");
        Set(key, u"E", REG_BINARY, nullptr, 0);
        RegCloseKey(key);
        RegCloseKey(Create(u"Software\\Telvora\\Zuvo\\Sub"));
        key = Create(u"Software\\Telvora\\Zuvo\\Sub");
        DWORD v = 1;
        Set(key, u"v", REG_DWORD, &v, 4);
        RegCloseKey(key);
        key = Create(u"Software\\Telvora\\Zuvo\\Alpha\\Deep");
        SetString(key, u"x", REG_SZ, u"y");
        RegCloseKey(key);
    }
};

TEST_F(RegistryExport, EqualsTheGoldenUtf16File) {
    Fill();
    std::string golden = Slurp(std::string(ZUVO_OSBRIDGE_TEST_DATA) + "/registry_export.reg");
    ASSERT_FALSE(golden.empty());
    ASSERT_TRUE(WriteRegistryTreeToFile(u"HKCU\\Software\\Telvora\\Zuvo", u"C:\\export.reg"));
    EXPECT_EQ(Slurp(Host(u"C:\\export.reg")), golden);
    // A long root name, or a prefix of one, names the same hive.
    ASSERT_TRUE(WriteRegistryTreeToFile(u"HKEY_CURRENT_U\\Software\\Telvora\\Zuvo", u"C:\\export2.reg"));
    EXPECT_EQ(Slurp(Host(u"C:\\export2.reg")), golden);
    // The same export in memory holds the file's text (UTF-16LE on this host).
    std::u16string text;
    ASSERT_TRUE(WriteRegistryTreeToText(u"HKCU\\Software\\Telvora\\Zuvo", text));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2), golden);
    EXPECT_FALSE(WriteRegistryTreeToText(u"HKCU\\Software\\Nothing", text));
    EXPECT_TRUE(text.empty());
}

TEST_F(RegistryExport, BadArgumentsAndMissingKeysLeaveNoFile) {
    Fill();
    std::ofstream(Host(u"C:\\keep.reg")) << "earlier";
    EXPECT_FALSE(WriteRegistryTreeToFile(u"HKXX\\Software", u"C:\\keep.reg"));
    EXPECT_EQ(Slurp(Host(u"C:\\keep.reg")), "earlier");  // an unknown root touches no file
    EXPECT_FALSE(WriteRegistryTreeToFile(u"HKCU", u"C:\\a.reg"));
    EXPECT_FALSE(WriteRegistryTreeToFile(u"", u"C:\\a.reg"));
    EXPECT_FALSE(WriteRegistryTreeToFile(nullptr, u"C:\\a.reg"));
    EXPECT_FALSE(WriteRegistryTreeToFile(u"HKCU\\Software", nullptr));
    EXPECT_FALSE(fsys::exists(Host(u"C:\\a.reg")));
    // A key that does not exist fails the export and deletes the file.
    EXPECT_FALSE(WriteRegistryTreeToFile(u"HKCU\\Software\\Nothing", u"C:\\keep.reg"));
    EXPECT_FALSE(fsys::exists(Host(u"C:\\keep.reg")));
    // Hives that do not exist here open nothing.
    EXPECT_FALSE(WriteRegistryTreeToFile(u"HKU\\x", u"C:\\a.reg"));
    EXPECT_FALSE(fsys::exists(Host(u"C:\\a.reg")));
}

// ---- Report folder and driver dumps ----

class ReportFolder : public zuvo::test::MachineRootTest {};

TEST_F(ReportFolder, MovesTheFileUnderADateAndTimeStampedName) {
    fsys::create_directories(m_root.Path() + "/machine");
    std::ofstream(zuvo::machine::ProfilePath()) << "[Locale]\nShortDate=dd/MM/yyyy\nTimeFormat=HH:mm:ss\n";
    std::u16string source = NFileOpers::GetFullPath(u"log.txt");
    std::ofstream(Host(source.c_str())) << "trace";

    auto name = [](const SYSTEMTIME& t) {
        char buf[64];
        snprintf(buf, sizeof buf, "log %02u.%02u.%04u %02u.%02u.%02u.txt", t.wDay, t.wMonth, t.wYear, t.wHour,
                 t.wMinute, t.wSecond);
        return zuvo::text::Widen(buf);
    };
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    CZuvoString moved = NWinOnlyGlobals::PostToReportFolder(source.c_str());
    GetLocalTime(&after);

    std::u16string folder, file;
    zuvo::fs::SplitLast(moved.c_str(), folder, file);
    EXPECT_EQ(folder, std::u16string(NFileOpers::GetFullPath(u"Reports")));
    EXPECT_TRUE(file == name(before) || file == name(after)) << zuvo::text::ToUtf8(file);
    EXPECT_EQ(Slurp(Host(moved)), "trace");
    EXPECT_FALSE(NFileOpers::FileExists(source.c_str()));

    // A name without extension keeps none.
    std::u16string bare = NFileOpers::GetFullPath(u"dump");
    std::ofstream(Host(bare.c_str())) << "x";
    CZuvoString movedBare = NWinOnlyGlobals::PostToReportFolder(bare.c_str());
    std::u16string bareName;
    zuvo::fs::SplitLast(movedBare.c_str(), folder, bareName);
    EXPECT_EQ(bareName.substr(0, 5), u"dump ");
    EXPECT_EQ(bareName.find(u".txt"), std::u16string::npos);
}

TEST_F(ReportFolder, DriverDumpsAndDriverStoreWalk) {
    WCHAR windows[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, windows), S_OK);
    std::u16string dumps = std::u16string(windows) + u"\\MiniDump";
    fsys::create_directories(Host(dumps.c_str()) + "/sub");
    std::ofstream(Host((dumps + u"\\a.dmp").c_str())) << "a";
    std::vector<CZuvoString> list{CZuvoString(u"kept")};
    NWinOnlyGlobals::CollectDriverDump(list);
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::u16string> names{list[1].c_str(), list[2].c_str()};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names[0], dumps + u"\\a.dmp");
    EXPECT_EQ(names[1], dumps + u"\\sub");

    std::u16string store = u"C:\\store";
    fsys::create_directories(Host(u"C:\\store\\one\\two"));
    std::ofstream(Host(u"C:\\store\\top.inf")) << "x";
    std::ofstream(Host(u"C:\\store\\one\\two\\deep.sys")) << "x";
    std::vector<CZuvoString> walk;
    NWinOnlyGlobals::CollectDrvStore(store.c_str(), walk);
    std::vector<std::u16string> got;
    for (auto& s : walk) got.emplace_back(s.c_str());
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], store);
    auto at = [&](const std::u16string& p) { return std::find(got.begin(), got.end(), p) - got.begin(); };
    EXPECT_LT(at(u"C:\\store\\one"), at(u"C:\\store\\one\\two"));
    EXPECT_LT(at(u"C:\\store\\one\\two"), at(u"C:\\store\\one\\two\\deep.sys"));
    EXPECT_LT(at(u"C:\\store\\top.inf"), 5);
}

TEST(Clipboard, CopyLeavesTheClipboardClosed) {
    NWinOnlySharedGlobals::CopyTextToClipBoard(u"some text");
    NWinOnlySharedGlobals::CopyTextToClipBoard(nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

// ---- Signature check ----

class Signature : public zuvo::test::MachineRootTest {};

TEST_F(Signature, OnlyTheConfiguredKeyMakesAFileTrusted) {
    EXPECT_EQ(NDigitalSignature::VerifyEmbeddedSignature(nullptr), -1);
    zuvo::test::SigningKey maker;
    zuvo::test::SigningKey stranger;
    std::string content = Random(5000);
    std::ofstream(Host(u"C:\\setup.exe"), std::ios::binary) << content;
    EXPECT_NE(NDigitalSignature::VerifyEmbeddedSignature(u"C:\\setup.exe"), 0);  // unsigned

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    std::u16string pem = zuvo::text::Widen(maker.PublicPem());
    ASSERT_EQ(RegSetValueExW(key, u"Publisher Key", 0, REG_SZ, reinterpret_cast<const BYTE*>(pem.c_str()),
                             static_cast<DWORD>((pem.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);

    std::ofstream(Host(u"C:\\setup.exe.sig"), std::ios::binary) << stranger.Sign(content);
    EXPECT_NE(NDigitalSignature::VerifyEmbeddedSignature(u"C:\\setup.exe"), 0);
    std::ofstream(Host(u"C:\\setup.exe.sig"), std::ios::binary | std::ios::trunc) << maker.Sign(content);
    EXPECT_EQ(NDigitalSignature::VerifyEmbeddedSignature(u"C:\\setup.exe"), 0);
}

}  // namespace
