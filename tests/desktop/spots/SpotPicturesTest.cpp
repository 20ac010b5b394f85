// What a spot is drawn and described with: the icon, the category icon and
// its badge, the signal text and bars, and the description, as tables over
// the record's values (values outside their tables included).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SpotsTestSupport.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace spots_test {

TEST(SpotPictures, TheIconFollowsPremiumCategoryAdHocAndAvailability) {
    struct Case {
        const char* what;
        SpotSpec spec;
        bool connected;
        UINT icon;
    };
    const Case cases[] = {
        {"premium wins", {"P", 3, 5, 2, 0, 8, 0, 0, 0, false, true}, false, IDI_479},
        {"a category", {"C", 2, 5, 1, 0, 8}, false, IDI_195},
        {"a paid category", {"C", 2, 5, 1, 0, 8, 1}, false, IDI_462},
        {"a category outside the table", {"C", 2, 5, 1, 0, 99}, false, IDI_199},
        {"ad hoc, locked", {"A", 3, 5, 8, 0, 0, 0, 0, 0, false, false, true}, false, IDI_178},
        {"ad hoc, key stored", {"A", 6, 5, 8, 0, 0, 0, 0, 0, false, false, true}, false, IDI_190},
        {"ad hoc, open", {"A", 2, 5, 8, 0, 0, 0, 0, 0, false, false, true}, false, IDI_185},
        {"not available", {"N", 1}, false, IDI_218},
        {"locked", {"Z", 3}, false, IDI_193},
        {"locked but preferred", {"Z", 3, 5, 1, 0, 0, 0, 0, 0, true}, false, IDI_277},
        {"locked but connected", {"Z", 3}, true, IDI_277},
        {"key stored, not available", {"K", 6}, false, IDI_277},
        {"key stored", {"K", 4}, false, IDI_192},
        {"captive, accept terms", {"S", 5, 5, 2, 0, 0, 0, 1}, false, IDI_437},
        {"captive, credentials", {"S", 5, 5, 2, 0, 0, 0, 2}, false, IDI_250},
        {"available captive, accept terms", {"S", 7, 5, 2, 0, 0, 0, 1}, false, IDI_438},
        {"available captive", {"S", 7}, false, IDI_278},
        {"no information", {"X", 0}, false, IDI_191},
        {"availability outside the table", {"X", 42}, false, IDI_191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetSpotIconId(MakeSpot(c.spec).Get(), c.connected), c.icon);
    }
    EXPECT_EQ(GetSpotIconId(nullptr, false), IDI_191);
}

TEST(SpotPictures, ACategorysBadgeSaysWhatTheSpotAsksAndWhereItSits) {
    struct Case {
        int availability;
        int loginType;
        bool preferred;
        UINT badge;
        bool atRight;
    };
    const Case cases[] = {{3, 0, false, IDI_447, true},  {3, 0, true, IDI_443, true},   {4, 0, false, IDI_443, true},
                          {6, 0, false, IDI_443, true},  {5, 1, false, IDI_450, false}, {5, 2, false, IDI_448, false},
                          {7, 1, false, IDI_450, false}, {7, 0, false, IDI_448, false}, {2, 0, false, 0, false},
                          {1, 0, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.availability * 10 + c.loginType);
        SpotSpec spec{"C", c.availability, 5, 1, 0, 8, 0, c.loginType};
        spec.preferred = c.preferred;
        const SSpotBadge badge = GetCategoryBadge(*MakeSpot(spec), false);
        EXPECT_EQ(badge.id, c.badge);
        if (c.badge) {
            EXPECT_EQ(badge.atRight, c.atRight);
        }
    }
}

TEST(SpotPictures, TheSignalTextAndItsClampedValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float signal;
        const char16_t* text;
        float clamped;
    };
    const Case cases[] = {{-1.0f, u"", 0.0f},     {0.1f, u"", 0.1f},     {0.15f, u"0.2", 0.15f},
                          {5.26f, u"5.3", 5.26f}, {10.0f, u"10", 10.0f}, {11.0f, u"10.0", 10.0f},
                          {nan, u"", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        EXPECT_EQ(FormatSignal(c.signal).Str(), std::u16string(c.text));
        EXPECT_FLOAT_EQ(ClampSignal(c.signal), c.clamped);
    }
}

TEST(SpotPictures, TheDescriptionNamesKindAvailabilityAndSignal) {
    const auto text = [](UINT id) { return header_test::Narrow(NResMan::LoadResString(id).Str()); };
    const auto signal = [](double s) { return header_test::Narrow(NResMan::FormatString(IDS_166, s).Str()); };
    struct Case {
        const char* what;
        SpotSpec spec;
        std::string kind;
        std::string availability;
    };
    const Case cases[] = {
        {"premium", {"P", 2, 5, 2, 0, 0, 0, 0, 0, false, true}, text(IDS_750), text(IDS_624)},
        {"a cafe, paid", {"C", 4, 5, 1, 0, 8, 1}, text(IDS_713) + text(IDS_706), text(IDS_628)},
        {"a cafe, free", {"C", 4, 5, 1, 0, 8, 0}, text(IDS_713) + text(IDS_707), text(IDS_628)},
        {"a category outside the table: the cost alone", {"C", 2, 5, 1, 0, 99, 1}, text(IDS_706), text(IDS_624)},
        {"ad hoc", {"A", 2, 5, 8, 0, 0, 0, 0, 0, false, false, true}, text(IDS_693), text(IDS_624)},
        {"locked", {"Z", 3}, text(IDS_699), text(IDS_627)},
        {"locked, preferred", {"Z", 3, 5, 1, 0, 0, 0, 0, 0, true}, text(IDS_698), text(IDS_626)},
        {"captive, accept terms", {"S", 5, 5, 2, 0, 0, 0, 1}, text(IDS_700), text(IDS_704)},
        {"available captive", {"S", 7, 5, 2, 0, 0, 0, 2}, text(IDS_697), text(IDS_703)},
        {"availability outside the table", {"X", 42}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRefCountPtr<SGuiAPInfo> ap = MakeSpot(c.spec);
        EXPECT_EQ(Narrow(GetSpotDescription(*ap, false)),
                  std::string(c.spec.name) + " | " + c.kind + c.availability + signal(5.0));
    }
}

TEST(SpotPictures, NetworkNamesAreShownAsTextOnly) {
    CSsid ssid;
    const char bytes[] = {'C', 'a', '\x01', 'f', '\x1b', '%', 's', '\xe9'};
    ssid.assign(bytes, sizeof(bytes));
    // Control characters become blanks; a byte that is no UTF-8 stands for itself.
    EXPECT_EQ(SsidText(ssid).Str(), std::u16string(u"Ca f %s\u00e9"));
    CSsid utf8;
    utf8.assign("Caf\xc3\xa9", 5);
    EXPECT_EQ(SsidText(utf8).Str(), std::u16string(u"Caf\u00e9"));
    // A format character in a name stays text in the description.
    CRefCountPtr<SGuiAPInfo> ap = MakeSpot({"100%s%n", 2});
    EXPECT_EQ(Narrow(GetSpotDescription(*ap, false)).rfind("100%s%n | ", 0), 0u);
}

}  // namespace spots_test
