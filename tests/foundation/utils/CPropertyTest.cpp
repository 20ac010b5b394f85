#include <gtest/gtest.h>

#include <string>

#include "CMachineProperty.h"
#include "CProperty.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"
#include "NStrOpers.h"
#include "platform/Registry.h"

namespace {

class Property : public zuvo::test::MachineRootTest {
protected:
    void TearDown() override { NRegEntries::SetPropUserId(nullptr); }
    static constexpr const WCHAR* kApp = u"Software\\Telvora\\Zuvo";
};

TEST_F(Property, WriteOnceDefaults) {
    // writeNow false: a missing value is created, an existing one kept.
    CProperty first(u"SeenBy", DWORD{2}, false, kApp);
    EXPECT_EQ(static_cast<DWORD>(first), 2u);
    first.Set(DWORD{7});
    CProperty again(u"SeenBy", DWORD{2}, false, kApp);
    EXPECT_EQ(static_cast<DWORD>(again), 7u);
    CProperty forced(u"SeenBy", DWORD{3}, true, kApp);
    EXPECT_EQ(static_cast<DWORD>(again), 3u);

    CProperty text(u"Referring URL", false, u"http://a.test/", kApp);
    WCHAR buf[64];
    ASSERT_TRUE(text.GetStr(buf, 64));
    EXPECT_EQ(std::u16string(buf), u"http://a.test/");
    CProperty kept(u"Referring URL", false, u"other", kApp);
    ASSERT_TRUE(kept.GetStr(buf, 64));
    EXPECT_EQ(std::u16string(buf), u"http://a.test/");
    // An existing string longer than any buffer is kept as well.
    CProperty longer(u"Long", true, std::u16string(500, u'x').c_str(), kApp);
    CProperty notReplaced(u"Long", false, u"short", kApp);
    EXPECT_FALSE(notReplaced.GetStr(buf, 64));
    WCHAR big[600];
    ASSERT_TRUE(notReplaced.GetStr(big, 600));
    EXPECT_EQ(std::u16string(big), std::u16string(500, u'x'));
}

TEST_F(Property, TypesDoNotMix) {
    CProperty number(u"n", DWORD{5}, true, kApp);
    CProperty text(u"t", true, u"5", kApp);
    WCHAR buf[8];
    EXPECT_FALSE(number.GetStr(buf, 8));
    EXPECT_EQ(static_cast<DWORD>(text), 0u);
    // A string-default constructor replaces a value of another type.
    CProperty replaced(u"n", false, u"now text", kApp);
    WCHAR wide[16];
    ASSERT_TRUE(replaced.GetStr(wide, 16));
    EXPECT_EQ(std::u16string(wide), u"now text");
    CProperty wide64(u"q", kApp);
    wide64.Set64(0x123456789ull);
    EXPECT_EQ(wide64.Get64(), 0x123456789ull);
    CProperty missing(u"absent", kApp);
    EXPECT_EQ(missing.Get64(), 0u);
    EXPECT_EQ(static_cast<DWORD>(missing), 0u);
}

TEST_F(Property, FlipDeleteAndClientDefaults) {
    CProperty flag(u"Do AutoMap", kApp);
    flag.FlipVal();
    EXPECT_EQ(static_cast<DWORD>(flag), 1u);
    flag.Set(DWORD{5});
    flag.FlipVal();
    EXPECT_EQ(static_cast<DWORD>(flag), 0u);
    flag.Delete();
    EXPECT_EQ(static_cast<DWORD>(flag), 0u);

    CProperty elsewhere(u"x", u"Software\\Elsewhere");
    elsewhere.SetClientDefVal(u"Credit AutoMap", true);
    CProperty check(u"Credit AutoMap", kApp);
    EXPECT_EQ(static_cast<DWORD>(check), 1u);
    elsewhere.SetClientDefVal(u"Credit AutoMap", false);  // only when absent
    EXPECT_EQ(static_cast<DWORD>(check), 1u);
    elsewhere.Set(DWORD{9});  // the object stays bound under the application key
    EXPECT_EQ(static_cast<DWORD>(check), 9u);
    EXPECT_TRUE(elsewhere.KeyExists(kApp));
    EXPECT_FALSE(elsewhere.KeyExists(u"Software\\Nowhere"));
}

TEST_F(Property, AnEmptyKeyPathIsTheCurrentUsersKey) {
    CProperty before(u"Optimizer Sort", DWORD{1}, true, u"");
    EXPECT_EQ(static_cast<DWORD>(before), 0u);  // no user loaded: nothing reached
    NRegEntries::SetPropUserId(u"Software\\Telvora\\Zuvo\\UserId3");
    CProperty after(u"Optimizer Sort", DWORD{1}, true, nullptr);
    EXPECT_EQ(static_cast<DWORD>(after), 1u);
    CProperty direct(u"Optimizer Sort", u"Software\\Telvora\\Zuvo\\UserId3");
    EXPECT_EQ(static_cast<DWORD>(direct), 1u);
    EXPECT_EQ(static_cast<DWORD>(before), 0u);  // objects keep the key they were made with
    // The machine class takes an empty path as it is.
    CMachineProperty root(u"Optimizer Sort", u"");
    EXPECT_EQ(static_cast<DWORD>(root), 0u);
}

TEST_F(Property, MachineValuesLiveInTheMachineHive) {
    CMachineProperty diag(NRegEntries::PROP_DIAG_MODE_VAL, DWORD{1}, true, NRegEntries::APP_PROP_PATH);
    CProperty user(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH);
    EXPECT_EQ(static_cast<DWORD>(diag), 1u);
    EXPECT_EQ(static_cast<DWORD>(user), 0u);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegQueryValueExW(key, u"Diag Mode", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    RegCloseKey(key);
}

TEST_F(Property, ReleaseLeavesNoObjectWithAStaleStore) {
    CMachineProperty held(u"v", DWORD{4}, true, kApp);
    CMachineProperty::Release();
    EXPECT_EQ(static_cast<DWORD>(held), 0u);  // the store is gone: reads give 0
    held.Set(DWORD{5});                       // and writes do nothing
    CMachineProperty fresh(u"v", kApp);       // a later object makes a new store
    EXPECT_EQ(static_cast<DWORD>(fresh), 4u);
    EXPECT_EQ(static_cast<DWORD>(held), 4u);
    CProperty::Release();
    CProperty user(u"u", DWORD{1}, true, kApp);
    EXPECT_EQ(static_cast<DWORD>(user), 1u);
}

TEST(RegEntries, NamesAndPaths) {
    EXPECT_EQ(std::u16string(NRegEntries::APP_PROP_PATH), u"Software\\Telvora\\Zuvo");
    EXPECT_EQ(std::u16string(NRegEntries::PROP_DONT_SHOW_DISCLAIMER), u"ConfirmationNotRequired");
    EXPECT_EQ(std::u16string(NRegEntries::PROP_MAX_RECORDS_EXCEEDED_TIME), u"RecordsExceededTime");
    EXPECT_EQ(std::u16string(NRegEntries::PROP_OPT_SORT_VAL), u"Optimizer Sort");
}

}  // namespace
