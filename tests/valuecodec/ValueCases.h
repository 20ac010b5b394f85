// The row tables of every engine-interface value as the interface defines
// them, written out independently of the library's own table, and a way to
// drive any class through the codec by name. Tests build sample matrices
// from these rows and check the library against them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CZuvoString.h"
#include "platform/Variant.h"

namespace zuvo::test::values {

// One row: element name, cell code and whether its text form is masked.
// Codes: N narrow text, W wide text, b bool, i int, l long, E enumeration,
// f float, d double, u unsigned 64-bit, M nested value, L value list,
// S string list.
struct Row {
    std::string name;
    char code;
    bool masked;
    std::string item;  // class of an M or L row
};

// A value of some class, driven through the codec and the pattern.
class AnyValue {
public:
    virtual ~AnyValue() = default;
    virtual std::unique_ptr<AnyValue> Fresh() const = 0;
    virtual std::unique_ptr<AnyValue> Clone() const = 0;
    virtual bool Decode(const VARIANT& in) = 0;
    virtual bool DecodeRow(const VARIANT& number, const VARIANT& value) = 0;
    virtual bool Encode(VARIANT* out) const = 0;
    // A list of `copies` copies of this value, and its decoding: the number
    // of items appended to a list that held one item already.
    virtual bool EncodeList(size_t copies, VARIANT* out) const = 0;
    virtual bool DecodeList(const VARIANT& in, size_t* appended) const = 0;
    virtual bool Equals(const AnyValue& other) const = 0;
    virtual void ResetAll() = 0;
    virtual CZuvoString Text() const = 0;
    virtual void Xml(CZuvoString* out) const = 0;
    virtual bool FromXml(const CZuvoString& xml) = 0;
};

struct ClassCase {
    std::string name;  // "CApInfo"
    std::string root;  // "ApInfo"
    std::vector<Row> rows;
    std::unique_ptr<AnyValue> (*make)();
};

// Every class, in the interface's order.
const std::vector<ClassCase>& AllClasses();
const ClassCase& ClassNamed(const std::string& name);

struct SampleOptions {
    int seed = 0;            // changes every value
    bool withUInt64 = true;  // VT_EMPTY instead of the 64-bit rows
};

// A full matrix of the class: every row present with a sample of its kind
// (lists of two items, string lists of three). The caller clears it.
VARIANT SampleMatrix(const ClassCase& c, const SampleOptions& options = {});
// The sample cell of one row.
VARIANT SampleCell(const Row& row, size_t index, const SampleOptions& options);
// The 8-bit and wide sample texts of a row (distinct for every row and seed).
std::string NarrowSample(size_t index, int seed);
std::u16string WideSample(size_t index, int seed);

// Deep comparison of two VARIANT trees; the first difference in *why.
bool SameTree(const VARIANT& a, const VARIANT& b, std::string* why);

// A matrix built by hand: rows of (number, value) cells, which it takes over.
VARIANT MatrixOf(std::vector<std::pair<VARIANT, VARIANT>> rows, LONG lowerBound = 0);
VARIANT I4(LONG v);
VARIANT I2(SHORT v);
VARIANT Str(std::u16string_view text);
VARIANT BoolCell(VARIANT_BOOL v);
VARIANT Empty();

}  // namespace zuvo::test::values
