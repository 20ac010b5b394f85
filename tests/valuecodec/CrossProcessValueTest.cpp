// A value encoded in one process and carried through the VARIANT wire form
// decodes equal in another, both ways.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "CZuvoEngParser.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "ValueCases.h"
#include "platform/VariantCodec.h"
#include "zuvoeng/CTechWinReport.h"

namespace {

using namespace zuvo::zuvoeng;
using namespace zuvo::test::values;

// The report both processes build on their own: every list with two items,
// the general report with its partition lists, every field present.
CTechWinReport Report() {
    VARIANT m = SampleMatrix(ClassNamed("CTechWinReport"));
    CTechWinReport report;
    bool ok = CZuvoEngParser::TechWinReportFromVariant(m, &report);
    VariantClear(&m);
    if (!ok) std::abort();
    return report;
}

bool WriteWire(const CTechWinReport& report, const std::string& path) {
    VARIANT m;
    VariantInit(&m);
    if (!CZuvoEngParser::TechWinReportToVariant(report, &m)) return false;
    std::vector<uint8_t> bytes;
    HRESULT hr = zuvo::com::EncodeVariant(m, bytes);
    VariantClear(&m);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return SUCCEEDED(hr) && out.good();
}

// 0 with the decoded report, 2 when the file cannot be read, 3 when it does
// not decode.
int ReadWire(const std::string& path, CTechWinReport* report) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 2;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    VARIANT m;
    VariantInit(&m);
    if (FAILED(zuvo::com::DecodeVariant(bytes.data(), bytes.size(), &m))) return 3;
    bool ok = CZuvoEngParser::TechWinReportFromVariant(m, report);
    VariantClear(&m);
    return ok ? 0 : 3;
}

// Decodes the parent's report, checks it against its own, and sends its own
// encoding back.
ZUVO_CHILD_ROLE(decode_report_and_answer) {
    CTechWinReport received;
    if (int rc = ReadWire(args.at(0), &received)) return rc;
    if (received != Report()) return 4;
    return WriteWire(received, args.at(1)) ? 0 : 5;
}

class CrossProcessValue : public zuvo::test::MachineRootTest {};

TEST_F(CrossProcessValue, TechnicianReportDecodesEqualInTheOtherProcessAndBack) {
    const CTechWinReport report = Report();
    ASSERT_EQ(report.GetApReportVec().size(), 2u);
    const std::string there = m_root.Path() + "/report.bin";
    const std::string back = m_root.Path() + "/answer.bin";
    ASSERT_TRUE(WriteWire(report, there));

    zuvo::test::ChildProcess child("decode_report_and_answer", {there, back});
    ASSERT_EQ(child.Wait(), 0) << "2: no file, 3: no decode, 4: decoded unequal, 5: no answer";

    CTechWinReport answer;
    ASSERT_EQ(ReadWire(back, &answer), 0);
    EXPECT_EQ(answer, report);
}

}  // namespace
