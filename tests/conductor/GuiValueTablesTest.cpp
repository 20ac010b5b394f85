// The access-point fields' value sets: every engine value of each field, one
// value outside every enumeration, and the names the technician window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GuiValueTables.h"

namespace {

struct ValueRow {
    int engine;
    // The number the interface works with. It is not always the engine's: cost 0 becomes 2 and
    // cost 2 becomes 0, so the two must not be mixed up.
    int gui;
    std::u16string name;  // the technician window's name of gui
};

struct FieldCase {
    const char* field;
    const CGuiValueTable* table;
    std::vector<ValueRow> rows;
};

// Narrowing unit by unit is correct only for ASCII, which all the names in these tables are. It
// lets a failed comparison print readable text.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::vector<FieldCase> FieldCases() {
    using namespace NGuiValues;
    // Each field ends with at least one engine value outside its enumeration, to pin down the
    // fallback: 0 for most, but 3 (Other) for the AP type and 2 (None) for cost. Category numbers
    // drift from the engine's as gaps are passed: 1 stays 1, 2 becomes 3, 5 becomes 7 and 23
    // becomes 29. An empty name means the table has none for that number.
    return {
        {"availability",
         &GUI_AVAILABILITY,
         {{0, 0, u"NoInfo"},
          {1, 1, u"NonAvail"},
          {2, 2, u"Avail"},
          {3, 3, u"Locked"},
          {4, 4, u"AvailUnlocked"},
          {5, 5, u"Captive"},
          {6, 6, u"NonAvailUnlocked"},
          {7, 7, u"AvailCaptive"},
          {9, 0, u"NoInfo"},
          {-1, 0, u"NoInfo"}}},
        {"AP type",
         &GUI_AP_TYPE,
         {{0, 3, u"Other"},
          {1, 1, u"Preferred"},
          {2, 2, u"Public"},
          {3, 3, u"Other"},
          {4, 4, u"Accessible"},
          {5, 5, u"InAccessible"},
          {6, 6, u"MayBeOpen"},
          {7, 7, u"RequireSignIn"},
          {8, 8, u"AdHoc"},
          {9, 3, u"Other"}}},
        {"login type",
         &GUI_LOGIN_TYPE,
         {{0, 0, u"None"}, {1, 1, u"AcceptTerms"}, {2, 2, u"Credentials"}, {3, 0, u"None"}}},
        {"cost", &GUI_COST, {{0, 2, u"None"}, {1, 1, u"Pay"}, {2, 0, u"Free"}, {3, 2, u"None"}}},
        {"encryption type",
         &GUI_ENC_TYPE,
         {{0, 0, u""}, {1, 1, u""}, {2, 2, u""}, {3, 3, u""}, {4, 4, u""}, {5, 0, u""}}},
        {"connection type", &GUI_CONNECTION_TYPE, {{0, 0, u""}, {1, 1, u""}, {2, 2, u""}, {3, 0, u""}}},
        {"connection state",
         &GUI_CONNECTION_STATE,
         {{0, 0, u""}, {1, 1, u""}, {2, 2, u""}, {3, 3, u""}, {4, 4, u""}, {5, 5, u""}, {6, 0, u""}}},
        {"category",
         &GUI_CATEGORY,
         {{0, 0, u""},         {1, 1, u"Restaurant"},      {2, 3, u"Transportation"}, {3, 4, u"Park"},
          {4, 5, u"Library"},  {5, 7, u"Hotel"},           {6, 8, u"Cafe"},           {7, 9, u"Recreation"},
          {8, 11, u"Medical"}, {9, 12, u"Community"},      {10, 13, u"Retail"},       {11, 14, u"Other"},
          {12, 17, u"School"}, {13, 18, u"Education"},     {14, 19, u"BookStore"},    {15, 20, u"Airport"},
          {16, 21, u"Port"},   {17, 22, u"Entertainment"}, {18, 23, u"Camping"},      {19, 24, u"Mall"},
          {20, 25, u"Bar"},    {21, 26, u"Shop"},          {22, 28, u"Hospital"},     {23, 29, u"Tourist"},
          {24, 0, u""}}},
    };
}

}  // namespace

TEST(GuiValueTables, EveryEngineValueAndOneOutsideConvertToTheDisplayedNumberAndName) {
    for (const FieldCase& field : FieldCases()) {
        for (const ValueRow& row : field.rows) {
            SCOPED_TRACE(std::string(field.field) + " engine value " + std::to_string(row.engine));
            EXPECT_EQ(field.table->FromEngine(row.engine), row.gui);
            // The name is looked up by the converted number, so availability 9 has to show the
            // name of 0, NoInfo.
            EXPECT_EQ(Narrow(field.table->Name(row.gui)), Narrow(row.name));
        }
    }
}

TEST(GuiValueTables, TheCategoryNumbersLeftOutAreNeverProducedNorNamed) {
    std::vector<int> produced;
    // Runs from one below the first engine category to well past the last, 23, so the fallback for
    // unknown values is included in the check.
    for (int engine = -1; engine <= 40; ++engine) produced.push_back(NGuiValues::GUI_CATEGORY.FromEngine(engine));
    // These are the numbers missing from the converted column of the category rows. Even when
    // asked for directly they must give an empty name, not that of a neighbour.
    for (int gap : {2, 6, 10, 15, 16, 27}) {
        SCOPED_TRACE(gap);
        EXPECT_EQ(std::count(produced.begin(), produced.end(), gap), 0);
        EXPECT_EQ(Narrow(NGuiValues::GUI_CATEGORY.Name(gap)), "");
    }
}
