// Every engine-interface value class against its row table: the field matrix
// row for row, absent fields, the type each cell must have, equality, the text
// form with its masking, the XML form and value lists.
#include <gtest/gtest.h>

#include <cstdio>

#include "ValueCases.h"
#include "platform/SafeArray.h"

namespace {

using namespace zuvo::test::values;

struct Matrix {
    VARIANT v;
    explicit Matrix(VARIANT value) : v(value) {}
    Matrix() { VariantInit(&v); }
    ~Matrix() { VariantClear(&v); }
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
};

std::u16string Wide(const std::string& s) {
    std::u16string w;
    for (unsigned char ch : s) w.push_back(ch);
    return w;
}

std::u16string Of(const CZuvoString& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.Length())); }

std::unique_ptr<AnyValue> Decoded(const ClassCase& c, const SampleOptions& options = {}) {
    auto value = c.make();
    Matrix m(SampleMatrix(c, options));
    EXPECT_TRUE(value->Decode(m.v)) << c.name;
    return value;
}

// A cell of another type than the row's kind allows.
VARIANT WrongCell(char code) {
    VARIANT v;
    VariantInit(&v);
    switch (code) {
    case 'N':
    case 'W':
    case 'b':
    case 'S': return I4(1);
    case 'i':
    case 'l':
    case 'E': return I2(1);
    case 'f':
        v.vt = VT_R8;
        v.dblVal = 1;
        return v;
    case 'd':
        v.vt = VT_R4;
        v.fltVal = 1;
        return v;
    case 'u':
        v.vt = VT_I8;
        v.llVal = 1;
        return v;
    default: return Str(u"not a matrix");
    }
}

class EveryClass : public ::testing::TestWithParam<std::string> {
protected:
    const ClassCase& C() const { return ClassNamed(GetParam()); }
};

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& c : AllClasses()) names.push_back(c.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Values, EveryClass, ::testing::ValuesIn(Names()),
                         [](const auto& info) { return info.param; });

TEST(ValueTable, HoldsTheFortySevenClasses) { EXPECT_EQ(AllClasses().size(), 47u); }

TEST_P(EveryClass, FullMatrixRoundTripsRowForRow) {
    auto value = C().make();
    Matrix in(SampleMatrix(C()));
    ASSERT_TRUE(value->Decode(in.v));
    Matrix out;
    ASSERT_TRUE(value->Encode(&out.v));
    std::string why;
    EXPECT_TRUE(SameTree(in.v, out.v, &why)) << why;
}

TEST_P(EveryClass, AbsentFieldsTravelAsEmptyRowsAndLeaveTargetFieldsAlone) {
    std::vector<std::pair<VARIANT, VARIANT>> rows;
    for (size_t i = 0; i < C().rows.size(); ++i) rows.emplace_back(I4(static_cast<LONG>(i)), Empty());
    Matrix expected(MatrixOf(std::move(rows)));

    auto fresh = C().make();
    Matrix out;
    ASSERT_TRUE(fresh->Encode(&out.v));
    std::string why;
    EXPECT_TRUE(SameTree(expected.v, out.v, &why)) << why;

    auto back = C().make();
    EXPECT_TRUE(back->Decode(out.v));
    EXPECT_TRUE(back->Equals(*fresh));

    // Empty rows change nothing in a value that holds fields already.
    auto full = Decoded(C());
    auto target = full->Clone();
    EXPECT_TRUE(target->Decode(out.v));
    EXPECT_TRUE(target->Equals(*full));
}

TEST_P(EveryClass, EachCellMustHaveExactlyItsKindsType) {
    const auto& rows = C().rows;
    for (size_t bad = 0; bad < rows.size(); ++bad) {
        std::vector<std::pair<VARIANT, VARIANT>> cells;
        for (size_t i = 0; i < rows.size(); ++i) {
            cells.emplace_back(I4(static_cast<LONG>(i)), i == bad ? WrongCell(rows[i].code) : SampleCell(rows[i], i, {}));
        }
        Matrix m(MatrixOf(std::move(cells)));
        auto value = C().make();
        if (rows[bad].code == 'S') {
            // A string-list row of another type is a present, empty list.
            ASSERT_TRUE(value->Decode(m.v)) << rows[bad].name;
            Matrix out;
            ASSERT_TRUE(value->Encode(&out.v));
            LONG at[2] = {static_cast<LONG>(bad), 1};
            VARIANT cell;
            VariantInit(&cell);
            ASSERT_EQ(SafeArrayGetElement(out.v.parray, at, &cell), S_OK);
            ASSERT_EQ(cell.vt, VT_ARRAY | VT_VARIANT);
            EXPECT_EQ(ZuvoSafeArrayElementCount(cell.parray), 0u);
            VariantClear(&cell);
        } else {
            EXPECT_FALSE(value->Decode(m.v)) << "row " << bad << " " << rows[bad].name;
        }
    }
}

TEST_P(EveryClass, EqualityComparesPresenceThenEveryStoredValue) {
    auto a = Decoded(C());
    auto same = Decoded(C());
    auto other = Decoded(C(), {.seed = 1});
    EXPECT_TRUE(a->Equals(*same));
    EXPECT_TRUE(a->Clone()->Equals(*a));
    EXPECT_FALSE(a->Equals(*other));
    EXPECT_TRUE(C().make()->Equals(*C().make()));

    a->ResetAll();
    EXPECT_FALSE(a->Equals(*same)) << "presence differs";
    same->ResetAll();
    EXPECT_TRUE(a->Equals(*same));
    other->ResetAll();
    EXPECT_FALSE(a->Equals(*other)) << "absent fields still hold different values";
}

TEST_P(EveryClass, TextFormLabelsEveryFieldAndMasksSecrets) {
    std::u16string empty = Wide("[" + C().name + ":\n");
    for (const auto& row : C().rows) empty += Wide("m_" + row.name + "=[Empty]\n");
    empty += u"]\n";
    EXPECT_EQ(Of(C().make()->Text()), empty);

    std::u16string text = Of(Decoded(C())->Text());
    EXPECT_EQ(text.rfind(Wide("[" + C().name + ":\n"), 0), 0u);
    for (size_t i = 0; i < C().rows.size(); ++i) {
        const Row& row = C().rows[i];
        std::u16string label = Wide("m_" + row.name + "=[");
        std::u16string sample;
        if (row.code == 'N') sample = Wide(NarrowSample(i, 0));
        if (row.code == 'W') sample = WideSample(i, 0);
        if (row.masked) {
            EXPECT_NE(text.find(label + u"****]\n"), std::u16string::npos) << row.name;
            if (!sample.empty()) {
                EXPECT_EQ(text.find(sample), std::u16string::npos) << row.name << " leaks";
            }
            continue;
        }
        std::u16string shown;
        char number[64];
        long n = (i % 2) ? -(40000 + static_cast<long>(i)) : 40000 + static_cast<long>(i);
        switch (row.code) {
        case 'N':
        case 'W': shown = sample + u"]\n"; break;
        case 'b': shown = (i % 2) ? u"1]\n" : u"0]\n"; break;
        case 'i':
        case 'l':
            std::snprintf(number, sizeof number, "%ld]\n", n);
            shown = Wide(number);
            break;
        case 'f':
            std::snprintf(number, sizeof number, "%f]\n", 0.5 + static_cast<double>(i));
            shown = Wide(number);
            break;
        case 'd':
            std::snprintf(number, sizeof number, "%f]\n", -71.25 + static_cast<double>(i));
            shown = Wide(number);
            break;
        case 'u': shown = u"]\n"; break;  // the 64-bit number is not shown
        case 'M':
        case 'L':
        case 'S': shown = u"\n"; break;
        default: continue;  // enumerator names: see the golden forms
        }
        EXPECT_NE(text.find(label + shown), std::u16string::npos) << row.name;
    }
}

TEST_P(EveryClass, XmlFormReadsBackToAnEqualValue) {
    std::u16string root = Wide(C().root);
    CZuvoString xml;
    C().make()->Xml(&xml);
    EXPECT_EQ(Of(xml), u"<" + root + u">\n</" + root + u">\n");
    auto none = C().make();
    EXPECT_TRUE(none->FromXml(xml));
    EXPECT_TRUE(none->Equals(*C().make()));

    // Texts holding markup characters, wide characters, enumerations by name
    // and nested values all come back. The 64-bit rows have no XML form.
    auto value = Decoded(C(), {.withUInt64 = false});
    xml = CZuvoString("prefix ");
    value->Xml(&xml);
    std::u16string text = Of(xml);
    EXPECT_EQ(text.rfind(u"prefix <" + root + u">\n", 0), 0u);
    auto back = C().make();
    ASSERT_TRUE(back->FromXml(CZuvoString(text.substr(7).c_str()))) << std::string(text.begin(), text.end());
    EXPECT_TRUE(back->Equals(*value)) << std::string(text.begin(), text.end());
}

TEST_P(EveryClass, ValueListsCarryEveryItemInOrder) {
    auto value = Decoded(C());
    for (size_t copies : {0u, 3u}) {
        Matrix list;
        ASSERT_TRUE(value->EncodeList(copies, &list.v));
        EXPECT_EQ(ZuvoSafeArrayElementCount(list.v.parray), copies);
        size_t appended = 99;
        EXPECT_TRUE(value->DecodeList(list.v, &appended));
        EXPECT_EQ(appended, copies);
    }
}

}  // namespace
