// The spots list's order: the group rules in both caption modes, the
// signal order that keeps equal spots in the order they came, the name
// order of sort mode 1, and the captions a record's AP type chooses.
#include <gtest/gtest.h>

#include <vector>

#include "CSpotsListBox.h"
#include "zuvo/resources/LangIds.h"

namespace spots_test {

namespace {

SSpotOrderKeys Keys(int availability, int category = 0, int cost = 0, int loginType = 0, float signal = 5,
                    const char16_t* name = u"Spot") {
    SSpotOrderKeys k;
    k.availability = availability;
    k.category = category;
    k.cost = cost;
    k.loginType = loginType;
    k.signal = signal;
    k.name = name;
    return k;
}

}  // namespace

TEST(SpotOrder, TheGroupRulesDecideInTheirOrderInBothCaptionModes) {
    struct Case {
        const char* what;
        SSpotOrderKeys a, b;
        int withCategories;
        int withoutCategories;
    };
    const Case cases[] = {
        {"a category goes first (categories only)", Keys(3, 8), Keys(2), -1, 1},
        {"free before paid (categories only)", Keys(2, 0, 1), Keys(2, 0, 0), 1, 0},
        {"a stored key goes first", Keys(6), Keys(2), -1, -1},
        {"available before not available", Keys(7), Keys(1), -1, -1},
        {"captive before other values", Keys(5), Keys(1), -1, -1},
        {"secured without a key goes last", Keys(3), Keys(1), 1, 1},
        {"accept terms before other login types", Keys(1, 0, 0, 1), Keys(1, 0, 0, 2), -1, -1},
        {"nothing tells them apart", Keys(1, 0, 0, 2, 9), Keys(1, 0, 0, 0, 1), 0, 0},
        {"the rule met first wins: category over a stored key", Keys(2, 4), Keys(4), -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CompareSpotGroups(c.a, c.b, true), c.withCategories);
        EXPECT_EQ(CompareSpotGroups(c.a, c.b, false), c.withoutCategories);
        EXPECT_EQ(CompareSpotGroups(c.b, c.a, true), -c.withCategories);
    }
}

TEST(SpotOrder, TheGroupRankOrdersEveryPairOfGroupsAsTheGroupRules) {
    // Every availability, category, cost and login type the records take
    // (and one beyond each), every pair, both modes.
    std::vector<SSpotOrderKeys> all;
    for (int availability = 0; availability <= 8; ++availability)
        for (int category : {0, 4})
            for (int cost : {0, 1})
                for (int login : {0, 1, 2}) all.push_back(Keys(availability, category, cost, login));
    for (bool categories : {true, false})
        for (const SSpotOrderKeys& a : all)
            for (const SSpotOrderKeys& b : all) {
                const unsigned ra = SpotGroupRank(a, categories), rb = SpotGroupRank(b, categories);
                const int byRank = ra < rb ? -1 : ra > rb ? 1 : 0;
                ASSERT_EQ(byRank, CompareSpotGroups(a, b, categories))
                    << "categories " << categories << ", availability " << a.availability << "/" << b.availability
                    << ", category " << a.category << "/" << b.category << ", cost " << a.cost << "/" << b.cost
                    << ", login " << a.loginType << "/" << b.loginType;
            }
}

TEST(SpotOrder, SignalOrdersWithinAGroupAndNameOrdersInSortModeOne) {
    // By signal: the new spot goes before a listed one only when stronger.
    EXPECT_GT(CompareSpotRows(Keys(2, 0, 0, 0, 3), Keys(2, 0, 0, 0, 7), true, 0), 0);
    EXPECT_LT(CompareSpotRows(Keys(2, 0, 0, 0, 7), Keys(2, 0, 0, 0, 3), true, 0), 0);
    EXPECT_LT(CompareSpotRows(Keys(2, 0, 0, 0, 5), Keys(2, 0, 0, 0, 5), true, 0), 0) << "equal: the newer goes after";
    // By name, code unit by code unit: case pairs are never equal, and the signal plays no part.
    EXPECT_NE(CompareSpotRows(Keys(2, 0, 0, 0, 1, u"cafe"), Keys(2, 0, 0, 0, 9, u"Cafe"), true, 1), 0);
    EXPECT_LT(CompareSpotRows(Keys(2, 0, 0, 0, 1, u"Cafe"), Keys(2, 0, 0, 0, 9, u"cafe"), true, 1), 0);
    EXPECT_GT(CompareSpotRows(Keys(2, 0, 0, 0, 9, u"Mall"), Keys(2, 0, 0, 0, 1, u"Airport"), true, 1), 0);
    // The groups come before either.
    EXPECT_GT(CompareSpotRows(Keys(3, 0, 0, 0, 9, u"A"), Keys(2, 0, 0, 0, 1, u"Z"), true, 1), 0);
}

TEST(SpotOrder, EachModeCaptionsItsOwnApTypesOnly) {
    struct Case {
        int apType;
        UINT withCategories;
        UINT withoutCategories;
    };
    const Case cases[] = {{1, IDS_270, 0}, {2, IDS_267, 0}, {3, IDS_271, 0}, {4, 0, IDS_263},
                          {5, 0, IDS_699}, {6, 0, IDS_264}, {7, 0, IDS_265}, {8, 0, IDS_272},
                          {0, 0, 0},       {9, 0, 0},       {-1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apType);
        EXPECT_EQ(GetCaptionForType(c.apType, true), c.withCategories);
        EXPECT_EQ(GetCaptionForType(c.apType, false), c.withoutCategories);
    }
}

}  // namespace spots_test
