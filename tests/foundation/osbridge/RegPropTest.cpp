#include <gtest/gtest.h>

#include <string>

#include "CClassFactory.h"
#include "CRegProp.h"
#include "MachineRootFixture.h"
#include "platform/Registry.h"

namespace {

class RegProp : public zuvo::test::MachineRootTest {
protected:
    CRegProp m_user{false};
    CRegProp m_machine{true};
};

TEST_F(RegProp, FactoryMakesOneStorePerHive) {
    IBaseInt* user = CClassFactory::GetInterface(EInterfaceType::UserProperty);
    IBaseInt* machine = CClassFactory::GetInterface(EInterfaceType::MachineProperty);
    ASSERT_NE(dynamic_cast<IProperty*>(user), nullptr);
    ASSERT_NE(dynamic_cast<IProperty*>(machine), nullptr);
    dynamic_cast<IProperty*>(machine)->Write(u"Software\\T", u"v", DWORD{3});
    EXPECT_EQ(m_machine.ReadD(u"Software\\T", u"v", nullptr), 3u);
    EXPECT_EQ(dynamic_cast<IProperty*>(user)->ReadD(u"Software\\T", u"v", nullptr), 0u);
    delete user;
    delete machine;
}

TEST_F(RegProp, ReadDStoresTheDefaultOnTheFirstRead) {
    DWORD five = 5;
    EXPECT_EQ(m_user.ReadD(u"Software\\T", u"d", &five), 0u);
    EXPECT_EQ(m_user.ReadD(u"Software\\T", u"d", &five), 5u);
    EXPECT_EQ(m_user.ReadD(u"Software\\T", u"n", nullptr), 0u);
    EXPECT_EQ(m_user.ReadD(u"Software\\T", u"n", &five), 0u);  // the null default stored nothing
    EXPECT_EQ(m_user.ReadD(u"", u"d", &five), 0u);
    // A value of another type reads as 0 and is replaced by the default.
    m_user.Write(u"Software\\T", u"s", u"text");
    EXPECT_EQ(m_user.ReadD(u"Software\\T", u"s", &five), 0u);
    EXPECT_EQ(m_user.ReadD(u"Software\\T", u"s", nullptr), 5u);
}

TEST_F(RegProp, ReadSChecksTypeSizeAndTerminator) {
    m_user.Write(u"Software\\T", u"long", std::u16string(40, u'x').c_str());
    WCHAR buf[64];
    EXPECT_FALSE(m_user.ReadS(u"Software\\T", u"long", buf, 20, u"dflt"));
    ASSERT_TRUE(m_user.ReadS(u"Software\\T", u"long", buf, 64, nullptr));  // the long value was kept
    EXPECT_EQ(std::u16string(buf), std::u16string(40, u'x'));

    // Absent: false, the default stored, the buffer not filled with it.
    buf[0] = u'#';
    EXPECT_FALSE(m_user.ReadS(u"Software\\New", u"s", buf, 64, u"dflt"));
    EXPECT_EQ(buf[0], u'#');
    EXPECT_TRUE(m_user.KeyExists(u"Software\\New"));
    ASSERT_TRUE(m_user.ReadS(u"Software\\New", u"s", buf, 64, nullptr));
    EXPECT_EQ(std::u16string(buf), u"dflt");

    // Not terminated, or stored as a number: replaced by the default.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"ab"), 4);
    RegSetValueExW(key, u"empty", 0, REG_EXPAND_SZ, nullptr, 0);
    RegCloseKey(key);
    EXPECT_FALSE(m_user.ReadS(u"Software\\T", u"raw", buf, 64, u"fixed"));
    ASSERT_TRUE(m_user.ReadS(u"Software\\T", u"raw", buf, 64, nullptr));
    EXPECT_EQ(std::u16string(buf), u"fixed");
    ASSERT_TRUE(m_user.ReadS(u"Software\\T", u"empty", buf, 64, nullptr));
    EXPECT_EQ(std::u16string(buf), u"");
    EXPECT_FALSE(m_user.ReadS(u"", u"s", buf, 64, nullptr));
    EXPECT_FALSE(m_user.ReadS(u"Software\\T", u"s", nullptr, 64, nullptr));
}

TEST_F(RegProp, WritesDeletesAndKeys) {
    m_machine.Write(u"Software\\T", u"q", UINT64{0x1122334455667788ull});
    EXPECT_EQ(m_machine.ReadD64(u"Software\\T", u"q"), 0x1122334455667788ull);
    m_machine.Write(u"Software\\T", u"d", DWORD{7});
    EXPECT_EQ(m_machine.ReadD64(u"Software\\T", u"d"), 7u);
    m_machine.Write(u"Software\\T", u"s", u"keep");
    m_machine.Write(u"Software\\T", u"s", static_cast<const WCHAR*>(nullptr));
    WCHAR buf[16];
    ASSERT_TRUE(m_machine.ReadS(u"Software\\T", u"s", buf, 16, nullptr));
    EXPECT_EQ(std::u16string(buf), u"keep");
    m_machine.Delete(u"Software\\T", u"s");
    EXPECT_FALSE(m_machine.ReadS(u"Software\\T", u"s", buf, 16, nullptr));
    m_machine.Delete(u"Software\\Missing", u"s");
    EXPECT_FALSE(m_machine.KeyExists(u"Software\\Missing"));
    // The default value of a key.
    m_machine.Write(u"Software\\T", nullptr, u"default");
    ASSERT_TRUE(m_machine.ReadS(u"Software\\T", nullptr, buf, 16, nullptr));
    EXPECT_EQ(std::u16string(buf), u"default");
}

}  // namespace
