// Speed of the Hessian 1.0 writer and reader on the two shapes the service
// exchanges most: a "sendClientRequest" call carrying a 4 KiB Binary, and a
// reply holding a list of 1,000 strings. Each is set against a minimal
// hand-written encoder and decoder of exactly the same bytes, written below:
// the floor of what any coder of these bytes can do.
//
// The reader reads replies only, so the call's shape is decoded as the reply
// that carries the same 4 KiB Binary back (what "sendClientRequest" returns);
// the list is encoded as the reply's value through write_object, framed by
// the reply's opening and closing bytes.
//
// Every benchmark reports "per_second": whole calls or replies per second.
// Goals: the list reply decodes and encodes within 3x the minimal coder's
// time. Run with --benchmark_repetitions=7
// --benchmark_enable_random_interleaving=true and compare the medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "hessian_input.h"
#include "hessian_output.h"
#include "string_input_stream.h"

using namespace hessian::wrappers;

namespace {

constexpr size_t kPacketSize = 4096;
constexpr int kListSize = 1000;
const std::string kMethod = "sendClientRequest";

void PerSecond(benchmark::State& state) {
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

std::string Packet() {
    std::string bytes(kPacketSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    return bytes;
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < kListSize; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "access-point-%04d", i);
        names.emplace_back(name);
    }
    return names;
}

// --- The minimal coder: fixed shapes, no value objects. -------------------

void PutLength(std::string& out, size_t n) {
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n & 0xFF));
}

void MinimalEncodeCall(std::string& out, const std::string& method, const std::string& packet) {
    out.assign("c\x01\x00m", 4);
    PutLength(out, method.size());
    out.append(method);
    out.push_back('B');
    PutLength(out, packet.size());
    out.append(packet);
    out.push_back('z');
}

void MinimalEncodeListReply(std::string& out, const std::vector<std::string>& names) {
    out.assign("r\x01\x00V", 4);
    for (const auto& name : names) {
        out.push_back('S');
        PutLength(out, name.size());
        out.append(name);
    }
    out.append("zz", 2);
}

struct MinimalReader {
    const unsigned char* p;
    const unsigned char* end;
    int Byte() {
        if (p >= end) throw std::runtime_error("past end");
        return *p++;
    }
    size_t Length() {
        size_t n = static_cast<size_t>(Byte()) << 8;
        return n | static_cast<size_t>(Byte());
    }
    void Expect(int tag) {
        if (Byte() != tag) throw std::runtime_error("unexpected tag");
    }
    std::string Bytes(size_t n) {
        if (static_cast<size_t>(end - p) < n) throw std::runtime_error("past end");
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        return s;
    }
};

std::string MinimalDecodeBinaryReply(const std::string& reply) {
    MinimalReader in{reinterpret_cast<const unsigned char*>(reply.data()),
                     reinterpret_cast<const unsigned char*>(reply.data()) + reply.size()};
    in.Expect('r');
    in.Byte();
    in.Byte();
    in.Expect('B');
    std::string bytes = in.Bytes(in.Length());
    in.Expect('z');
    return bytes;
}

std::vector<std::string> MinimalDecodeListReply(const std::string& reply) {
    MinimalReader in{reinterpret_cast<const unsigned char*>(reply.data()),
                     reinterpret_cast<const unsigned char*>(reply.data()) + reply.size()};
    in.Expect('r');
    in.Byte();
    in.Byte();
    in.Expect('V');
    std::vector<std::string> names;
    for (int tag = in.Byte(); tag != 'z'; tag = in.Byte()) {
        if (tag != 'S') throw std::runtime_error("unexpected tag");
        names.push_back(in.Bytes(in.Length()));  // ASCII: characters are bytes
    }
    in.Expect('z');
    return names;
}

// --- The library. ----------------------------------------------------------

// What a caller that knows the reply's shape does with it when done.
void FreeNameList(Object* reply) {
    for (Object* name : static_cast<List*>(reply)->elements()) delete name;
    delete reply;
}

Object* ReadReply(const std::string& reply) {
    // As the proxy reads a reply: in place, from the buffer that received it.
    hessian::hessian_input in(new hessian::string_input_stream(reply.data(), reply.size()));
    in.expect_reply_start();
    Object* value = in.readObject();
    in.expect_reply_end();
    return value;
}

std::string BinaryReply() {
    std::string reply("r\x01\x00", 3);
    Binary packet(Packet());
    hessian::hessian_output().write_object(reply, &packet);
    return reply + "z";
}

std::unique_ptr<List> NameList() {
    List::list_type names;
    for (const auto& name : Names()) names.push_back(new String(name));
    return std::make_unique<List>(std::move(names));
}

std::string ListReply() {
    std::string reply("r\x01\x00", 3);
    auto list = NameList();
    hessian::hessian_output().write_object(reply, list.get());
    for (Object* name : list->elements()) delete name;
    return reply + "z";
}

void BM_CallEncode(benchmark::State& state) {
    hessian::hessian_output out;
    Binary packet(Packet());
    std::string call;
    for (auto _ : state) {
        out.begin_call(call, kMethod);
        out.write_object(call, &packet);
        out.end_call(call);
        benchmark::DoNotOptimize(call.data());
    }
    PerSecond(state);
}
BENCHMARK(BM_CallEncode);

void BM_CallEncodeMinimal(benchmark::State& state) {
    std::string packet = Packet();
    std::string call;
    for (auto _ : state) {
        MinimalEncodeCall(call, kMethod, packet);
        benchmark::DoNotOptimize(call.data());
    }
    PerSecond(state);
}
BENCHMARK(BM_CallEncodeMinimal);

void BM_CallDecode(benchmark::State& state) {
    const std::string reply = BinaryReply();
    for (auto _ : state) {
        Object* value = ReadReply(reply);
        benchmark::DoNotOptimize(value);
        delete value;
    }
    PerSecond(state);
}
BENCHMARK(BM_CallDecode);

void BM_CallDecodeMinimal(benchmark::State& state) {
    const std::string reply = BinaryReply();
    for (auto _ : state) {
        std::string bytes = MinimalDecodeBinaryReply(reply);
        benchmark::DoNotOptimize(bytes.data());
    }
    PerSecond(state);
}
BENCHMARK(BM_CallDecodeMinimal);

void BM_ListReplyEncode(benchmark::State& state) {
    hessian::hessian_output out;
    auto list = NameList();
    std::string reply;
    for (auto _ : state) {
        reply.assign("r\x01\x00", 3);
        out.write_object(reply, list.get());
        reply.push_back('z');
        benchmark::DoNotOptimize(reply.data());
    }
    for (Object* name : list->elements()) delete name;
    PerSecond(state);
}
BENCHMARK(BM_ListReplyEncode);

void BM_ListReplyEncodeMinimal(benchmark::State& state) {
    const auto names = Names();
    std::string reply;
    for (auto _ : state) {
        MinimalEncodeListReply(reply, names);
        benchmark::DoNotOptimize(reply.data());
    }
    PerSecond(state);
}
BENCHMARK(BM_ListReplyEncodeMinimal);

void BM_ListReplyDecode(benchmark::State& state) {
    const std::string reply = ListReply();
    for (auto _ : state) {
        Object* value = ReadReply(reply);
        benchmark::DoNotOptimize(value);
        FreeNameList(value);
    }
    PerSecond(state);
}
BENCHMARK(BM_ListReplyDecode);

void BM_ListReplyDecodeMinimal(benchmark::State& state) {
    const std::string reply = ListReply();
    for (auto _ : state) {
        auto names = MinimalDecodeListReply(reply);
        benchmark::DoNotOptimize(names.data());
    }
    PerSecond(state);
}
BENCHMARK(BM_ListReplyDecodeMinimal);

}  // namespace

ZUVO_BENCH_MAIN();
