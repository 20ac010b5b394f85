// Speed goal of the Ccmp library (at most 2x the baseline):
// - BM_LoginRequestSerialize: a login request prepared from an access point
//   and credentials and written into a buffer, against
//   BM_LoginRequestMemcpyBaseline, which writes the same bytes with one
//   memcpy per element field;
// - BM_LoginResponseParse: a known user's login response decoded and
//   verified (DeSerialize with a one-byte count, VerifyData) and its six
//   values read, against BM_LoginResponseMemcpyBaseline, which walks the
//   same bytes, checks each element's id and length and copies its value
//   out with memcpy.
// Run with repetitions and --benchmark_enable_random_interleaving=true; both
// CPU and wall time are reported.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "CCcmpLoginReq.h"
#include "CCcmpLoginRes.h"
#include "CSsid.h"
#include "CTopologyBasic.h"

namespace {

CTopologyBasic BenchAccessPoint() {
    CTopologyBasic ap;
    ap.SetCNRID(0x0102030405060708ull);
    CSsid ssid;
    ssid.assign("Cafe", 4);
    ap.SetCNRSSID(ssid);
    CMacAddr bssid;
    bssid.SetMacAddress(0, 0x11, 0x22, 0x33, 0x44, 0x55);
    ap.SetMacAddress(bssid);
    CIPAddr gateway;
    gateway.SetIPAddress(192, 168, 1, 1);
    ap.SetDefaultGW(gateway);
    return ap;
}

const char* const kUser = "ann@example.org";
const char* const kPassword = "s3cret";

void BM_LoginRequestSerialize(benchmark::State& state) {
    const CTopologyBasic ap = BenchAccessPoint();
    std::vector<unsigned char> buffer(512);
    for (auto _ : state) {
        CCcmpLoginReq request;
        request.PrepareReq(ap, true, 7, kUser, kPassword);
        unsigned char* end = request.Serialize(buffer.data());
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LoginRequestSerialize);

void PutHeader(unsigned char*& p, uint16_t id, uint16_t payload) {
    const uint16_t length = static_cast<uint16_t>(payload + 4);
    std::memcpy(p, &id, 2);
    std::memcpy(p + 2, &length, 2);
    p += 4;
}

void BM_LoginRequestMemcpyBaseline(benchmark::State& state) {
    const CTopologyBasic ap = BenchAccessPoint();
    std::vector<unsigned char> buffer(512);
    for (auto _ : state) {
        unsigned char* p = buffer.data();
        *p++ = 4;
        PutHeader(p, 3, 60);
        const UINT64 cnr = ap.GetCNRID();
        std::memcpy(p, &cnr, 8);
        const unsigned char(&ssid)[32] = ap.GetCNRSSID();
        std::memcpy(p + 8, ssid, 32);
        const unsigned char(&bssid)[6] = ap.GetMacAddress();
        std::memcpy(p + 40, bssid, 6);
        p[46] = ap.GetNetworkBand();
        p[47] = ap.GetAPEncryptType();
        p[48] = ap.GetServiceType();
        p[49] = ap.GetAPLoginType();
        const uint16_t accessibility = ap.GetAccessability();
        std::memcpy(p + 50, &accessibility, 2);
        const unsigned char(&gateway)[8] = ap.GetDefaultGW();
        std::memcpy(p + 52, gateway, 4);
        const unsigned char(&mask)[8] = ap.GetSubnetMask();
        std::memcpy(p + 56, mask, 4);
        p += 60;
        PutHeader(p, 4, 5);
        *p = 1;
        const uint32_t value = 7;
        std::memcpy(p + 1, &value, 4);
        p += 5;
        const size_t user = strnlen(kUser, 64);
        PutHeader(p, 5, static_cast<uint16_t>(user));
        std::memcpy(p, kUser, user);
        p += user;
        const size_t password = strnlen(kPassword, 13);
        PutHeader(p, 6, static_cast<uint16_t>(password));
        std::memcpy(p, kPassword, password);
        p += password;
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LoginRequestMemcpyBaseline);

std::string Element(uint16_t id, const std::string& payload) {
    std::string out(4, '\0');
    const uint16_t length = static_cast<uint16_t>(payload.size() + 4);
    std::memcpy(out.data(), &id, 2);
    std::memcpy(out.data() + 2, &length, 2);
    return out + payload;
}

std::string U32Bytes(uint32_t v) {
    std::string out(4, '\0');
    std::memcpy(out.data(), &v, 4);
    return out;
}

const std::string& LoginResponse() {
    static const std::string bytes = std::string(1, '\x06') + Element(33, std::string(1, '\x01')) +
                                     Element(34, U32Bytes(17)) + Element(35, U32Bytes(8)) +
                                     Element(36, U32Bytes(0x0300000A)) + Element(37, U32Bytes(0x0400000A)) +
                                     Element(38, U32Bytes(0x0500000A));
    return bytes;
}

void BM_LoginResponseParse(benchmark::State& state) {
    const std::string& bytes = LoginResponse();
    for (auto _ : state) {
        CCcmpLoginRes res;
        res.SetMsgId(9);
        bool ok = res.DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<unsigned>(bytes.size()), 8) &&
                  res.VerifyData();
        uint32_t sum = res.IsValidUser() + res.GetSessionID() + res.GetCNUID() +
                       static_cast<ULONG>(res.GetCommSrvIPAddr()) + static_cast<ULONG>(res.GetAppSrvIPAddr()) +
                       static_cast<ULONG>(res.GetSysLogSvrIPAddr());
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LoginResponseParse);

struct SLoginValues {
    uint8_t status = 0;
    uint32_t session = 0, user = 0, comm = 0, app = 0, syslog = 0;
};

void BM_LoginResponseMemcpyBaseline(benchmark::State& state) {
    const std::string& bytes = LoginResponse();
    for (auto _ : state) {
        SLoginValues v;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t size = bytes.size();
        size_t at = 1;
        bool ok = size >= 1;
        unsigned seen = 0;
        for (unsigned i = 0; ok && i < p[0]; ++i) {
            uint16_t id, length;
            if (size - at < 4) {
                ok = false;
                break;
            }
            std::memcpy(&id, p + at, 2);
            std::memcpy(&length, p + at + 2, 2);
            if (length < 4 || length > size - at) {
                ok = false;
                break;
            }
            const unsigned char* payload = p + at + 4;
            const unsigned n = length - 4u;
            switch (id) {
            case 33: ok = n == 1, v.status = payload[0]; break;
            case 34: ok = n == 4, std::memcpy(&v.session, payload, 4); break;
            case 35: ok = n == 4, std::memcpy(&v.user, payload, 4); break;
            case 36: ok = n == 4, std::memcpy(&v.comm, payload, 4); break;
            case 37: ok = n == 4, std::memcpy(&v.app, payload, 4); break;
            case 38: ok = n == 4, std::memcpy(&v.syslog, payload, 4); break;
            default: break;
            }
            if (id >= 33 && id <= 38) {
                if (seen & (1u << (id - 33))) ok = false;
                seen |= 1u << (id - 33);
            }
            at += length;
        }
        ok = ok && at == size && seen == 0x3F && v.status <= 1;
        uint32_t sum = v.status + v.session + v.user + v.comm + v.app + v.syslog;
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LoginResponseMemcpyBaseline);

}  // namespace

ZUVO_BENCH_MAIN();
