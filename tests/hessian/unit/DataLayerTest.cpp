// The plain records handed to the engine and the text conversions between
// its wide strings and the typed values.
#include <gtest/gtest.h>

#include <string>

#include "CHessianUtilities.h"
#include "CZuvoHesBinary.h"
#include "CZuvoHesString.h"
#include "SVerUpdateParams.h"
#include "SVerifiedSiteItem.h"
#include "TypedHessian.h"

using namespace std::string_literals;
using zuvo::test::Units;
using zuvo::test::Written;
using zuvo_data_layer::CHessianUtilities;
using zuvo_data_layer::SVerifiedSiteItem;
using zuvo_data_layer::SVerUpdateParams;

namespace {

TEST(DataLayer, WideTextBecomesAPresentOrAbsentString) {
    CZuvoHesString s;
    EXPECT_TRUE(CHessianUtilities::fromWStringToHessian(u"caf\u00E9", s, true));
    EXPECT_EQ(Written(s),
              "S\x00\x04"
              "caf\xC3\xA9"s);
    EXPECT_TRUE(CHessianUtilities::fromWStringToHessian(u"", s, true));
    EXPECT_TRUE(s.IsNull());
    EXPECT_EQ(Written(s), "N");
    EXPECT_TRUE(CHessianUtilities::fromWStringToHessian(u"", s, false));
    EXPECT_FALSE(s.IsNull());
    EXPECT_EQ(Written(s), "S\0\0"s);
}

TEST(DataLayer, EmptyOrAbsentValuesLeaveTheTargetAsItWas) {
    std::u16string target = u"kept";
    CZuvoHesString absent;
    CHessianUtilities::convertToWstring(absent, target);
    EXPECT_EQ(target, u"kept");
    CZuvoHesString empty;
    empty.SetNull(false);
    CHessianUtilities::convertToWstring(empty, target);
    EXPECT_EQ(target, u"kept");
    CZuvoHesBinary noBytes;
    CHessianUtilities::convertBinaryToWstring(noBytes, target);
    EXPECT_EQ(target, u"kept");

    CZuvoHesString text;
    text.Set(u"new\u6771", 4);
    CHessianUtilities::convertToWstring(text, target);
    EXPECT_EQ(target, u"new\u6771");
}

TEST(DataLayer, BytesBecomeSignExtendedUnits) {
    const struct {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\x61\x80\x62", u"\x0061\xFF80\x0062"},
        {"A\xE9", u"A\xFFE9"},
        {"\x7F\xFF\x00"s, std::u16string(u"\x007F\xFFFF\0", 3)},
    };
    for (const auto& c : cases) {
        CZuvoHesBinary b;
        b.Set(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        std::u16string target = u"old";
        CHessianUtilities::convertBinaryToWstring(b, target);
        EXPECT_EQ(target, c.units);
    }
}

TEST(DataLayer, UpdateNoticeDefaultsAndKinds) {
    SVerUpdateParams params;
    EXPECT_FALSE(params.IsThereUpdate());
    EXPECT_FALSE(params.IsCriticalUpdate());
    EXPECT_EQ(params.sizeKb, 4608);
    EXPECT_EQ(SVerUpdateParams::min_size, 4608);
    EXPECT_EQ(params.port, 80);
    EXPECT_EQ(params.version, 0u);
    EXPECT_EQ(params.updateKind, 0);
    params.SetOptionalUpdate();
    EXPECT_TRUE(params.IsThereUpdate());
    EXPECT_FALSE(params.IsCriticalUpdate());
    params.SetCriticalUpdate();
    EXPECT_TRUE(params.IsCriticalUpdate());
    params.updateKind = 3;
    EXPECT_TRUE(params.IsThereUpdate());
    EXPECT_FALSE(params.IsCriticalUpdate());
    // Ports above 32767 stay what they are.
    params.port = 65000;
    params.title = std::u16string(u"title");
    params.version = 1000200030004ULL;
    SVerUpdateParams copy(params);
    SVerUpdateParams assigned;
    assigned = params;
    for (const SVerUpdateParams* p : {&copy, &assigned}) {
        EXPECT_EQ(p->port, 65000);
        EXPECT_EQ(p->title, u"title");
        EXPECT_EQ(p->version, 1000200030004ULL);
        EXPECT_EQ(p->updateKind, 3);
    }
}

TEST(DataLayer, TheHomeSiteIsTheOneCheckedByItsBody) {
    SVerifiedSiteItem empty;
    EXPECT_TRUE(empty.name.empty() && empty.host.empty() && empty.path.empty() && empty.body.empty() &&
                empty.headerName.empty() && empty.headerValue.empty());
    SVerifiedSiteItem byHeader(u"n", u"h", u"/p", u"", u"X-Check", u"yes");
    EXPECT_FALSE(byHeader.isHomeSite());
    SVerifiedSiteItem byBody(u"n", u"h", u"/p", u"Success", u"", u"");
    EXPECT_TRUE(byBody.isHomeSite());
    SVerifiedSiteItem copy = byHeader;
    EXPECT_EQ(copy.host, u"h");
    EXPECT_EQ(copy.headerName, u"X-Check");
    EXPECT_EQ(copy.headerValue, u"yes");
    copy = byBody;
    EXPECT_EQ(copy.body, u"Success");
    EXPECT_TRUE(copy.isHomeSite());
}

}  // namespace
