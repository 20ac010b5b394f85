#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "CMacAddr.h"
#include "MachineRootFixture.h"
#include "NCommonExports.h"
#include "NCommonSharedExports.h"
#include "NFileOpers.h"
#include "ScopedEnv.h"
#include "platform/Paths.h"

namespace {

std::string Key(const unsigned char (&mac)[6], unsigned char row, bool* ok = nullptr) {
    CMacAddr addr(mac);
    unsigned char out[64];
    std::memset(out, 0xEE, sizeof out);
    bool written = NCommonExports::GenerateWPAKey(addr, row, out);
    if (ok) *ok = written;
    for (int i = 8; i < 64; ++i) EXPECT_EQ(out[i], 0) << i;
    return std::string(reinterpret_cast<char*>(out), strnlen(reinterpret_cast<char*>(out), 8));
}

TEST(WpaKey, EightUnambiguousCharactersDeterminedByMacAndRow) {
    const unsigned char mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::set<std::string> keys;
    for (unsigned char row = 0; row < 10; ++row) {
        std::string key = Key(mac, row);
        ASSERT_EQ(key.size(), 8u);
        for (char c : key) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << key;
            EXPECT_EQ(std::string("0IOl").find(c), std::string::npos) << key;
        }
        EXPECT_EQ(Key(mac, row), key);  // the same inputs, the same key
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 10u);
    for (int byte = 0; byte < 6; ++byte) {
        unsigned char other[6];
        std::memcpy(other, mac, 6);
        other[byte] ^= 0x01;
        EXPECT_NE(Key(other, 0), Key(mac, 0)) << byte;
    }
}

TEST(WpaKey, ManyKeysAvoidTheConfusableCharacters) {
    for (int i = 0; i < 2000; ++i) {
        const unsigned char mac[6] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8), 1, 2, 3, 4};
        for (char c : Key(mac, static_cast<unsigned char>(i % 10)))
            ASSERT_EQ(std::string("0IOl").find(c), std::string::npos);
    }
}

TEST(WpaKey, ARowOutsideTheTableIsRefused) {
    const unsigned char mac[6] = {1, 2, 3, 4, 5, 6};
    bool ok = true;
    EXPECT_EQ(Key(mac, 10, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Key(mac, 255, &ok), "");
    EXPECT_FALSE(ok);
}

class Pictures : public zuvo::test::MachineRootTest {};

TEST_F(Pictures, StoredUnderTheUserIdAndKind) {
    unsigned char data[10] = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3, 4};
    CZuvoString path = NCommonSharedExports::StorePic(77, false, data, 10);
    std::u16string expected = std::u16string(NFileOpers::GetUserFullPath(u"Pics")) + u"\\77_Large.gif";
    EXPECT_EQ(std::u16string(path.c_str()), expected);
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(path, host));
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), std::string(reinterpret_cast<char*>(data), 10));
    // Pictures are the desktop user's own, never written to the data folder.
    EXPECT_FALSE(
        NFileOpers::FileExists(std::u16string(NFileOpers::GetFullPath(u"Pics")).append(u"\\77_Large.gif").c_str()));

    CZuvoString icon = NCommonSharedExports::StorePic(4000000000u, true, data, 3);
    EXPECT_EQ(std::u16string(icon.c_str()),
              std::u16string(NFileOpers::GetUserFullPath(u"Pics")) + u"\\4000000000_Icon.gif");

    EXPECT_TRUE(NCommonSharedExports::StorePic(78, false, data, 0).IsEmpty());
    EXPECT_TRUE(NCommonSharedExports::StorePic(78, false, nullptr, 5).IsEmpty());
    EXPECT_FALSE(
        NFileOpers::FileExists(std::u16string(NFileOpers::GetUserFullPath(u"Pics")).append(u"\\78_Large.gif").c_str()));
}

TEST(SharedNames, ConstantsHoldTheirTexts) {
    struct Case {
        const WCHAR* value;
        const char16_t* text;
    } cases[] = {
        {NCommonExports::IPCONF_FILE, u"IPConfig.TXT"},
        {NCommonExports::ROUTE_FILE, u"Route.TXT"},
        {NCommonExports::PING_FILE, u"Ping.TXT"},
        {NCommonExports::APR_FILE, u"Arp.TXT"},
        {NCommonExports::BACKUP_FOLDER_NAME, u"BackupFiles"},
        {NCommonExports::BACKUP_BIN_FILE_NAME, u"BinFile.dat"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::u16string(c.value), std::u16string(c.text));
    EXPECT_EQ(std::u16string(NCommonExports::ZUVO_WEB_SITE).rfind(u"http", 0), 0u);
    EXPECT_EQ(std::u16string(NCommonExports::ZUVO_SEARCH_SITE).rfind(u"http", 0), 0u);
}

TEST(FtpServerAddress, ComesFromTheOutsideHostsTable) {
    {
        zuvo::test::ScopedEnv ftp("ZUVO_HOST_FTP", "127.0.0.1:2121");
        EXPECT_EQ(NCommonExports::GetFTPServerIP(), 0x0100007Fu);  // first octet in the lowest byte
    }
    {
        zuvo::test::ScopedEnv ftp("ZUVO_HOST_FTP", "not a host!");
        EXPECT_EQ(NCommonExports::GetFTPServerIP(), 0u);
    }
}

}  // namespace
