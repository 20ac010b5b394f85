// The technician-window report with its six lists full, through the field
// matrix and the VARIANT wire form (encode, wire encode, wire decode,
// decode), against a minimal codec of the same bytes: the report written
// straight into the wire form's bytes and read straight back, with no VARIANT
// tree between (BM_MinimalCodecOfTheSameBytes, checked at start to give
// byte-identical output and an equal report). Goal: at most twice the
// baseline, in CPU time and in wall time. BM_WireFormOfTheSameTreeAlone shows
// the wire form's own share (no goal).
//
// The heap: every case allocates through the same malloc, which is told at
// start to keep what is freed (no trimming, no fresh mappings for large
// blocks), so after the first iterations no case takes page faults and the
// wall time is not swung by them; the report is built once, outside the loop.
//
//   bench_valuecodec --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "CZuvoEngParser.h"
#include "platform/VariantCodec.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace {

using namespace zuvo::zuvoeng;

// Items per list: about what a technician window gathers in a busy minute.
constexpr int kItems = 100;
constexpr int kPartitions = 20;

std::string Text(const char* what, int i) { return std::string(what) + " " + std::to_string(i) + " of the report"; }

CTechWinReport FullReport() {
    std::vector<CTechWinHTTPReport> http;
    std::vector<CTechWinDriverReport> driver;
    std::vector<CTechWinProtocolReport> protocol;
    std::vector<CTechWinServerReport> server;
    std::vector<CTechWinDownloadReport> download;
    std::vector<CTechWinApReport> aps;
    for (int i = 0; i < kItems; ++i) {
        http.emplace_back(Text("GET http://example.test/page", i), "12:00:00.123");
        driver.emplace_back("12:00:00.123", i, i + 1, Text("ssid", i), Text("details", i), 3, i * 7);
        protocol.emplace_back("12:00:00.123", i, 1024, 2048, 0, Text("cookie", i), 2, 123456 + i);
        server.emplace_back("12:00:00.123", i, 1);
        download.emplace_back("12:00:00.123", Text("partition download", i));
        aps.emplace_back(Text("ssid", i), "0011aabbcc" + std::to_string(10 + i % 90), 0, i, i, 0, i, i, 2, 5, i, i == 0,
                         "ACCESSIBLE", -60.5 - i, 100000 + i, "WPA2", i % 255, true, 32.1, 34.8, 1, 2, 3);
    }
    std::vector<CPartitionInfo> partitions;
    for (int i = 0; i < kPartitions; ++i) partitions.emplace_back(i, 1700000000000ull + i, 4096 * i, ERROR_CODE_NONE);
    CTechWinGeneralReport general("gatekeeper.example.test", "server.example.test", 3, 0, 1, 5000, partitions, 77,
                                  partitions, partitions);
    return CTechWinReport(http, driver, protocol, server, download, aps, general, ERROR_CODE_NONE);
}

// ---- The baseline: a minimal codec of the same bytes ----
//
// Written straight from the values to the wire form's bytes and back, with
// no VARIANT tree between: a sizing pass, one allocation of the output, and
// fixed-size stores through a cursor; the reader checks each tag and length
// against the bytes left and fills each field in place (through its
// reference getter, then marks it present with a self-assignment that copies
// nothing), so no text or list is copied twice. The field lists come from the
// same table as the classes, so both sides carry exactly the same fields.

namespace minimal {

namespace vk = zuvo::zuvoeng::vk;

constexpr uint16_t kEmpty = 0, kI4 = 3, kR4 = 4, kR8 = 5, kBstr = 8, kBool = 11, kUi8 = 21;
constexpr uint16_t kVariantArray = 0x200C;  // VT_ARRAY | VT_VARIANT

struct Sizer {
    size_t n = 0;
};

struct Writer {
    uint8_t* p;
    template <typename T>
    void Put(T v) {
        std::memcpy(p, &v, sizeof v);
        p += sizeof v;
    }
};

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    template <typename T>
    T Get() {
        T v{};
        if (static_cast<size_t>(end - p) < sizeof v) {
            ok = false;
            return v;
        }
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    bool Expect(uint16_t tag) { return Get<uint16_t>() == tag && ok; }
};

template <typename C>
void Size(Sizer& s, const C& v);
template <typename C>
void Write(Writer& w, const C& v);
template <typename C>
bool Read(Reader& r, C& v);

// One cell of each kind: size, write, read.
template <typename K>
struct Cell;

template <>
struct Cell<vk::Narrow> {
    static size_t Length(const std::string& v) { return std::strlen(v.c_str()); }
    static void Size(Sizer& s, const std::string& v) { s.n += 2 + 4 + 2 * Length(v); }
    static void Write(Writer& w, const std::string& v) {
        const size_t n = Length(v);
        w.Put(kBstr);
        w.Put(static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i) w.Put(static_cast<uint16_t>(static_cast<unsigned char>(v[i])));
    }
    static bool Read(Reader& r, uint16_t tag, std::string& v) {
        const uint32_t n = r.Get<uint32_t>();
        if (tag != kBstr || !r.ok || n > static_cast<size_t>(r.end - r.p) / 2) return false;
        v.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            uint16_t c;
            std::memcpy(&c, r.p + 2 * i, 2);
            v[i] = c <= 0xFF ? static_cast<char>(c) : '?';
        }
        r.p += 2 * static_cast<size_t>(n);
        // The text up to its first NUL, as every reader of the form takes it.
        v.resize(std::strlen(v.c_str()));
        return true;
    }
};

template <typename T, uint16_t kTag>
struct Scalar {
    static void Size(Sizer& s, T) { s.n += 2 + sizeof(T); }
    static void Write(Writer& w, T v) {
        w.Put(kTag);
        w.Put(v);
    }
    static bool Read(Reader& r, uint16_t tag, T& v) {
        v = r.Get<T>();
        return tag == kTag && r.ok;
    }
};
template <>
struct Cell<vk::Long> : Scalar<int32_t, kI4> {};
template <>
struct Cell<vk::Int> : Scalar<int32_t, kI4> {};
template <>
struct Cell<vk::Double> : Scalar<double, kR8> {};
template <>
struct Cell<vk::Float> : Scalar<float, kR4> {};
template <>
struct Cell<vk::UInt64> : Scalar<uint64_t, kUi8> {};
template <>
struct Cell<vk::Bool> {
    static void Size(Sizer& s, bool) { s.n += 4; }
    static void Write(Writer& w, bool v) {
        w.Put(kBool);
        w.Put(static_cast<int16_t>(v ? -1 : 0));
    }
    static bool Read(Reader& r, uint16_t tag, bool& v) {
        v = r.Get<int16_t>() != 0;
        return tag == kBool && r.ok;
    }
};
template <typename E>
struct Cell<vk::Enum<E>> {
    static void Size(Sizer& s, E) { s.n += 6; }
    static void Write(Writer& w, E v) {
        w.Put(kI4);
        w.Put(static_cast<int32_t>(v));
    }
    static bool Read(Reader& r, uint16_t tag, E& v) {
        v = static_cast<E>(r.Get<int32_t>());
        return tag == kI4 && r.ok;
    }
};
template <typename C>
struct Cell<vk::Value<C>> {
    static void Size(Sizer& s, const C& v) { minimal::Size(s, v); }
    static void Write(Writer& w, const C& v) { minimal::Write(w, v); }
    static bool Read(Reader& r, uint16_t tag, C& v) { return tag == kVariantArray && minimal::Read(r, v); }
};
template <typename C>
struct Cell<vk::Values<C>> {
    static void Size(Sizer& s, const std::vector<C>& v) {
        s.n += 2 + 2 + 8;
        for (const C& item : v) minimal::Size(s, item);
    }
    static void Write(Writer& w, const std::vector<C>& v) {
        w.Put(kVariantArray);
        w.Put(uint16_t{1});
        w.Put(static_cast<uint32_t>(v.size()));
        w.Put(int32_t{0});
        for (const C& item : v) minimal::Write(w, item);
    }
    static bool Read(Reader& r, uint16_t tag, std::vector<C>& v) {
        if (tag != kVariantArray || r.Get<uint16_t>() != 1) return false;
        const uint32_t count = r.Get<uint32_t>();
        if (r.Get<int32_t>() != 0 || !r.ok || count > static_cast<size_t>(r.end - r.p) / 2) return false;
        v.resize(count);
        for (C& item : v)
            if (!r.Expect(kVariantArray) || !minimal::Read(r, item)) return false;
        return true;
    }
};

// Each class's fields from the table: a counter, and the cells in field order.
#define MINIMAL_COUNT(Name, elem, K, show) +1
#define MINIMAL_SIZE(Name, elem, K, show)                       \
    if (v.IsExist##Name()) Cell<vk::K>::Size(s, v.Get##Name()); \
    else s.n += 2;
#define MINIMAL_WRITE(Name, elem, K, show)                       \
    if (v.IsExist##Name()) Cell<vk::K>::Write(w, v.Get##Name()); \
    else w.Put(kEmpty);
#define MINIMAL_READ(Name, elem, K, show)                              \
    {                                                                  \
        const uint16_t tag = r.Get<uint16_t>();                        \
        if (!r.ok) return false;                                       \
        if (tag != kEmpty) {                                           \
            auto& field = const_cast<vk::Type<vk::K>&>(v.Get##Name()); \
            if (!Cell<vk::K>::Read(r, tag, field)) return false;       \
            v.Set##Name(field);                                        \
        }                                                              \
    }
#define MINIMAL_NOTHING()

template <typename C>
struct Fields;
#define MINIMAL_CLASS(X)                                                                                  \
    template <>                                                                                           \
    struct Fields<zuvo::zuvoeng::C##X> {                                                                  \
        using C = zuvo::zuvoeng::C##X;                                                                    \
        static constexpr uint32_t kCount = 0 ZUVO_FIELDS_##X(MINIMAL_COUNT, MINIMAL_NOTHING);             \
        static void Size(Sizer& s, const C& v) { ZUVO_FIELDS_##X(MINIMAL_SIZE, MINIMAL_NOTHING) }         \
        static void Write(Writer& w, const C& v) { ZUVO_FIELDS_##X(MINIMAL_WRITE, MINIMAL_NOTHING) }      \
        static bool Read(Reader& r, C& v) { ZUVO_FIELDS_##X(MINIMAL_READ, MINIMAL_NOTHING) return true; } \
    };
MINIMAL_CLASS(PartitionInfo)
MINIMAL_CLASS(TechWinHTTPReport)
MINIMAL_CLASS(TechWinDriverReport)
MINIMAL_CLASS(TechWinProtocolReport)
MINIMAL_CLASS(TechWinServerReport)
MINIMAL_CLASS(TechWinDownloadReport)
MINIMAL_CLASS(TechWinApReport)
MINIMAL_CLASS(TechWinGeneralReport)
MINIMAL_CLASS(TechWinReport)

// A field matrix: its rows (n by 2), the field numbers, then the cells.
constexpr size_t kMatrixHead = 2 + 2 + 16;

template <typename C>
void Size(Sizer& s, const C& v) {
    s.n += kMatrixHead + 6 * Fields<C>::kCount;
    Fields<C>::Size(s, v);
}

template <typename C>
void Write(Writer& w, const C& v) {
    constexpr uint32_t n = Fields<C>::kCount;
    w.Put(kVariantArray);
    w.Put(uint16_t{2});
    w.Put(n);
    w.Put(int32_t{0});
    w.Put(uint32_t{2});
    w.Put(int32_t{0});
    for (uint32_t i = 0; i < n; ++i) {
        w.Put(kI4);
        w.Put(static_cast<int32_t>(i));
    }
    Fields<C>::Write(w, v);
}

// The matrix's tag is read by the caller.
template <typename C>
bool Read(Reader& r, C& v) {
    constexpr uint32_t n = Fields<C>::kCount;
    if (r.Get<uint16_t>() != 2 || r.Get<uint32_t>() != n || r.Get<int32_t>() != 0 || r.Get<uint32_t>() != 2 ||
        r.Get<int32_t>() != 0 || !r.ok)
        return false;
    for (uint32_t i = 0; i < n; ++i)
        if (!r.Expect(kI4) || r.Get<int32_t>() != static_cast<int32_t>(i) || !r.ok) return false;
    return Fields<C>::Read(r, v);
}

std::vector<uint8_t> Encode(const CTechWinReport& report) {
    Sizer s;
    s.n = 3;
    Size(s, report);
    std::vector<uint8_t> out(s.n);
    out[0] = 'Z';
    out[1] = 'V';
    out[2] = 1;
    Writer w{out.data() + 3};
    Write(w, report);
    return out;
}

bool Decode(const std::vector<uint8_t>& bytes, CTechWinReport& report) {
    if (bytes.size() < 3 || bytes[0] != 'Z' || bytes[1] != 'V' || bytes[2] != 1) return false;
    Reader r{bytes.data() + 3, bytes.data() + bytes.size()};
    return r.Expect(kVariantArray) && Read(r, report) && r.p == r.end;
}

}  // namespace minimal

const CTechWinReport& Report() {
    static const CTechWinReport report = FullReport();
    return report;
}

// The baseline must write exactly the bytes of our path and read them back
// whole; otherwise its time means nothing.
bool MinimalCodecMatches() {
    VARIANT matrix;
    VariantInit(&matrix);
    if (!CZuvoEngParser::TechWinReportToVariant(Report(), &matrix)) return false;
    std::vector<uint8_t> ours;
    zuvo::com::EncodeVariant(matrix, ours);
    VariantClear(&matrix);
    const std::vector<uint8_t> bytes = minimal::Encode(Report());
    CTechWinReport back;
    return bytes == ours && minimal::Decode(bytes, back) && back == Report();
}

void BM_ReportThroughMatrixAndWire(benchmark::State& state) {
    const CTechWinReport& report = Report();
    for (auto _ : state) {
        VARIANT matrix;
        VariantInit(&matrix);
        if (!CZuvoEngParser::TechWinReportToVariant(report, &matrix)) state.SkipWithError("encode");
        std::vector<uint8_t> bytes;
        zuvo::com::EncodeVariant(matrix, bytes);
        VariantClear(&matrix);
        VARIANT received;
        VariantInit(&received);
        zuvo::com::DecodeVariant(bytes.data(), bytes.size(), &received);
        CTechWinReport decoded;
        if (!CZuvoEngParser::TechWinReportFromVariant(received, &decoded)) state.SkipWithError("decode");
        VariantClear(&received);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_ReportThroughMatrixAndWire)->Unit(benchmark::kMicrosecond);

// The same VARIANT tree, wire-encoded and decoded only: the wire form's share.
void BM_WireFormOfTheSameTreeAlone(benchmark::State& state) {
    VARIANT matrix;
    VariantInit(&matrix);
    CZuvoEngParser::TechWinReportToVariant(Report(), &matrix);
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        zuvo::com::EncodeVariant(matrix, bytes);
        VARIANT received;
        VariantInit(&received);
        zuvo::com::DecodeVariant(bytes.data(), bytes.size(), &received);
        benchmark::DoNotOptimize(received);
        VariantClear(&received);
    }
    VariantClear(&matrix);
}
BENCHMARK(BM_WireFormOfTheSameTreeAlone)->Unit(benchmark::kMicrosecond);

// Baseline: the report straight to the same bytes and straight back.
void BM_MinimalCodecOfTheSameBytes(benchmark::State& state) {
    if (!MinimalCodecMatches()) {
        state.SkipWithError("the minimal codec's bytes differ from the wire form's");
        return;
    }
    const CTechWinReport& report = Report();
    for (auto _ : state) {
        std::vector<uint8_t> bytes = minimal::Encode(report);
        CTechWinReport decoded;
        if (!minimal::Decode(bytes, decoded)) state.SkipWithError("decode");
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_MinimalCodecOfTheSameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

// Freed memory stays with malloc: see the heap note at the top.
ZUVO_BENCH_MAIN_KEEPING_FREED_MEMORY();
