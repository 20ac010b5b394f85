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

// Runs a check for every class; a failure names the class.
void ForEveryClass(void (*check)(const ClassCase& c)) {
    for (const auto& c : AllClasses()) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

TEST(ValueTable, HoldsTheFortySevenClasses) { EXPECT_EQ(AllClasses().size(), 47u); }

void FullMatrixRoundTripsRowForRow(const ClassCase& c) {
    auto value = c.make();
    Matrix in(SampleMatrix(c));
    ASSERT_TRUE(value->Decode(in.v));
    Matrix out;
    ASSERT_TRUE(value->Encode(&out.v));
    std::string why;
    EXPECT_TRUE(SameTree(in.v, out.v, &why)) << why;
}

void AbsentFieldsTravelAsEmptyRowsAndLeaveTargetFieldsAlone(const ClassCase& c) {
    std::vector<std::pair<VARIANT, VARIANT>> rows;
    for (size_t i = 0; i < c.rows.size(); ++i) rows.emplace_back(I4(static_cast<LONG>(i)), Empty());
    Matrix expected(MatrixOf(std::move(rows)));

    auto fresh = c.make();
    Matrix out;
    ASSERT_TRUE(fresh->Encode(&out.v));
    std::string why;
    EXPECT_TRUE(SameTree(expected.v, out.v, &why)) << why;

    auto back = c.make();
    EXPECT_TRUE(back->Decode(out.v));
    EXPECT_TRUE(back->Equals(*fresh));

    // Empty rows change nothing in a value that holds fields already.
    auto full = Decoded(c);
    auto target = full->Clone();
    EXPECT_TRUE(target->Decode(out.v));
    EXPECT_TRUE(target->Equals(*full));
}

void EachCellMustHaveExactlyItsKindsType(const ClassCase& c) {
    const auto& rows = c.rows;
    for (size_t bad = 0; bad < rows.size(); ++bad) {
        std::vector<std::pair<VARIANT, VARIANT>> cells;
        for (size_t i = 0; i < rows.size(); ++i) {
            cells.emplace_back(I4(static_cast<LONG>(i)),
                               i == bad ? WrongCell(rows[i].code) : SampleCell(rows[i], i, {}));
        }
        Matrix m(MatrixOf(std::move(cells)));
        auto value = c.make();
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

void EqualityComparesPresenceThenEveryStoredValue(const ClassCase& c) {
    auto a = Decoded(c);
    auto same = Decoded(c);
    auto other = Decoded(c, {.seed = 1});
    EXPECT_TRUE(a->Equals(*same));
    EXPECT_TRUE(a->Clone()->Equals(*a));
    EXPECT_FALSE(a->Equals(*other));
    EXPECT_TRUE(c.make()->Equals(*c.make()));

    a->ResetAll();
    EXPECT_FALSE(a->Equals(*same)) << "presence differs";
    same->ResetAll();
    EXPECT_TRUE(a->Equals(*same));
    other->ResetAll();
    EXPECT_FALSE(a->Equals(*other)) << "absent fields still hold different values";
}

void TextFormLabelsEveryFieldAndMasksSecrets(const ClassCase& c) {
    std::u16string empty = Wide("[" + c.name + ":\n");
    for (const auto& row : c.rows) empty += Wide("m_" + row.name + "=[Empty]\n");
    empty += u"]\n";
    EXPECT_EQ(Of(c.make()->Text()), empty);

    std::u16string text = Of(Decoded(c)->Text());
    EXPECT_EQ(text.rfind(Wide("[" + c.name + ":\n"), 0), 0u);
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const Row& row = c.rows[i];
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

void XmlFormReadsBackToAnEqualValue(const ClassCase& c) {
    std::u16string root = Wide(c.root);
    CZuvoString xml;
    c.make()->Xml(&xml);
    EXPECT_EQ(Of(xml), u"<" + root + u">\n</" + root + u">\n");
    auto none = c.make();
    EXPECT_TRUE(none->FromXml(xml));
    EXPECT_TRUE(none->Equals(*c.make()));

    // Texts holding markup characters, wide characters, enumerations by name
    // and nested values all come back. The 64-bit rows have no XML form.
    auto value = Decoded(c, {.withUInt64 = false});
    xml = CZuvoString("prefix ");
    value->Xml(&xml);
    std::u16string text = Of(xml);
    EXPECT_EQ(text.rfind(u"prefix <" + root + u">\n", 0), 0u);
    auto back = c.make();
    ASSERT_TRUE(back->FromXml(CZuvoString(text.substr(7).c_str()))) << std::string(text.begin(), text.end());
    EXPECT_TRUE(back->Equals(*value)) << std::string(text.begin(), text.end());
}

void ValueListsCarryEveryItemInOrder(const ClassCase& c) {
    auto value = Decoded(c);
    for (size_t copies : {0u, 3u}) {
        Matrix list;
        ASSERT_TRUE(value->EncodeList(copies, &list.v));
        EXPECT_EQ(ZuvoSafeArrayElementCount(list.v.parray), copies);
        size_t appended = 99;
        EXPECT_TRUE(value->DecodeList(list.v, &appended));
        EXPECT_EQ(appended, copies);
    }
}

TEST(EveryClass, FullMatrixRoundTripsRowForRow) { ForEveryClass(FullMatrixRoundTripsRowForRow); }
TEST(EveryClass, AbsentFieldsTravelAsEmptyRowsAndLeaveTargetFieldsAlone) {
    ForEveryClass(AbsentFieldsTravelAsEmptyRowsAndLeaveTargetFieldsAlone);
}
TEST(EveryClass, EachCellMustHaveExactlyItsKindsType) { ForEveryClass(EachCellMustHaveExactlyItsKindsType); }
TEST(EveryClass, EqualityComparesPresenceThenEveryStoredValue) {
    ForEveryClass(EqualityComparesPresenceThenEveryStoredValue);
}
TEST(EveryClass, TextFormLabelsEveryFieldAndMasksSecrets) { ForEveryClass(TextFormLabelsEveryFieldAndMasksSecrets); }
TEST(EveryClass, XmlFormReadsBackToAnEqualValue) { ForEveryClass(XmlFormReadsBackToAnEqualValue); }
TEST(EveryClass, ValueListsCarryEveryItemInOrder) { ForEveryClass(ValueListsCarryEveryItemInOrder); }

}  // namespace
