// Speed goal of the topology report (the engine's part at most 1.5x the
// baseline): the Server Resource building a report of the 200 access points
// of its AP map and posting it (BM_EngineTopologyReport: the header of the
// client's ids, the partition list, the walk of the map under its lock and
// the element setters) against the typed codec building the same request
// from a prepared list of the 200 elements and posting it through the same
// web client (BM_CodecTopologyFromPreparedList). Both post to one fast C++
// loopback server in this process that answers every post with the same
// bytes, so the difference is the engine's own work.
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows (Time is wall, CPU this process's).
#include <benchmark/benchmark.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CAPDatabase.h"
#include "CCCMPTopology.h"
#include "CClassFactory.h"
#include "CCommonDBman.h"
#include "CRuntimeDatabase.h"
#include "CServerResource.h"
#include "CSsid.h"
#include "CZuvoOutput.h"
#include "IZuvoHTTP.h"
#include "LoopbackListener.h"
#include "SAPInfo.h"
#include "WiFiScanRecords.h"

namespace {

constexpr unsigned kAccessPoints = 200;

// Reads each post whole (its Content-Length) and answers it with a short
// fixed reply, one connection after the other.
class TopologyReplyServer {
public:
    TopologyReplyServer() {
        m_reply =
            "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Type: application/x-hessian\r\n"
            "Connection: close\r\n\r\n";
        m_reply += std::string("r\x01\x00z", 4);
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TopologyReplyServer() {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }
    uint16_t Port() const { return m_port; }

private:
    void Serve() {
        std::vector<char> buffer(65536);
        while (!m_stop) {
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            size_t bodyAt = std::string::npos, length = 0;
            for (;;) {
                ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
                if (n <= 0) break;
                request.append(buffer.data(), static_cast<size_t>(n));
                if (bodyAt == std::string::npos && (bodyAt = request.find("\r\n\r\n")) != std::string::npos) {
                    bodyAt += 4;
                    std::string head = request.substr(0, bodyAt);
                    std::transform(head.begin(), head.end(), head.begin(), ::tolower);
                    const size_t at = head.find("content-length:");
                    if (at != std::string::npos) length = std::stoul(head.substr(at + 15));
                }
                if (bodyAt != std::string::npos && request.size() >= bodyAt + length) break;
            }
            (void)!write(fd, m_reply.data(), m_reply.size());
            shutdown(fd, SHUT_WR);
            while (recv(fd, buffer.data(), buffer.size(), 0) > 0) {
            }
            close(fd);
        }
    }
    std::string m_reply;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

SWiFiApInfo ScanEntry(unsigned i) {
    SWiFiApInfo e;
    const std::string ssid = "net" + std::to_string(i);
    std::memcpy(e.m_ssid, ssid.data(), ssid.size());
    e.m_bssid[0] = 0x02;
    e.m_bssid[4] = static_cast<unsigned char>(i >> 8);
    e.m_bssid[5] = static_cast<unsigned char>(i);
    e.m_rssi = -40 - static_cast<int>(i % 50);
    e.m_encType = i % 4 == 0 ? ENC_TYPE_AES : ENC_TYPE_NONE;
    return e;
}

// One element of the prepared list: what the engine reads from each record.
struct SPreparedElement {
    int64_t cnr;
    CMacAddr bssid;
    CSsid ssid;
    int band;
    int encryption;
    int mapType;
    double lat;
    double longt;
};

struct STopologyWorld {
    STopologyWorld() {
        // The engine posts to 127.0.0.1 at port 80; the server entry routes it here.
        setenv("ZUVO_HOST_SERVER", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
        CIPAddr address;
        address.SetIPAddress(127, 0, 0, 1);
        CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_COMMUNICATION, address);
        // Wired: a network is present and no access point is the default one.
        CRuntimeDatabase::GetInstance().SetLanConnected(true);
        std::vector<SWiFiApInfo> scan;
        for (unsigned i = 0; i < kAccessPoints; ++i) scan.push_back(ScanEntry(i));
        CAPDatabase& aps = CAPDatabase::GetInstance();
        aps.StoreScanResults(scan, nullptr, {});
        aps.LockAPInfoMap();
        for (const auto& [bssid, ap] : aps.GetAPInfoMap_WithoutLock()) {
            const CTopologyBasic& t = ap->m_topology;
            prepared.push_back({static_cast<int64_t>(t.GetCNRID()), t.GetMacAddress(), t.GetCNRSSID(),
                                static_cast<int>(t.GetNetworkBand()), static_cast<int>(t.GetAPEncryptType()),
                                static_cast<int>(ap->m_location.GetMappingType()), ap->m_location.GetLocationLat(),
                                ap->m_location.GetLocationLong()});
        }
        aps.UnLockAPInfoMap();
    }
    BenchFolder root;
    TopologyReplyServer server;
    std::vector<SPreparedElement> prepared;
};

STopologyWorld& World() {
    static STopologyWorld world;
    return world;
}

void BM_EngineTopologyReport(benchmark::State& state) {
    STopologyWorld& world = World();
    if (world.prepared.size() != kAccessPoints) state.SkipWithError("the AP map does not hold the 200 records");
    CServerResource& resource = CServerResource::GetInstance();
    for (auto _ : state) {
        if (!resource.SendRequest(19)) state.SkipWithError("topology report failed");
    }
    state.counters["access_points"] = static_cast<double>(world.prepared.size());
}
BENCHMARK(BM_EngineTopologyReport)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CodecTopologyFromPreparedList(benchmark::State& state) {
    STopologyWorld& world = World();
    std::vector<unsigned char> reply(32768);
    const std::u16string host = u"127.0.0.1";
    for (auto _ : state) {
        zuvo_protocol::CCCMPTopology msg;
        msg.PrepareRequestHeader(0, 0, 0, 0, 0);
        msg.SetLan(1);
        msg.SetCommCacheError(u"");
        for (const SPreparedElement& e : world.prepared) {
            msg.ResetApElement();
            msg.SetElementScanReqInfo(e.cnr, e.bssid, e.ssid, e.band, e.encryption, 0);
            msg.SetElementLocationInfo(0, e.mapType, e.lat, e.longt);
            msg.SetElementPublicInfo(0, u"", u"", u"");
            msg.SetElementGeneralInfo(u"");
            msg.AddApElement();
        }
        CZuvoOutput output(512);
        auto* web = dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient));
        DWORD length = static_cast<DWORD>(reply.size());
        WCHAR cookie[256] = {};
        if (!msg.BuildRequest(output) || !web ||
            web->PostHTTPReq(host.c_str(), u"/remoting/HessianService", output.GetData(), output.GetLength(), 80,
                             reply.data(), &length, cookie, 30000) != eHTTPSuccess)
            state.SkipWithError("codec post failed");
        delete web;
    }
}
BENCHMARK(BM_CodecTopologyFromPreparedList)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
