// Speed goal of the community transport (at most 1.3x the baseline): one
// community transaction of a connect request through CCapSocket (the
// 42-byte header, the Hessian call "sendClientRequest" through the web
// client to the application server's address at port 80, routed by the APP
// entry, the reply's checks and the decoding and verification of the 8022
// reply; BM_CapTransaction) against libcurl posting the same call bytes to
// the same community peer and reading its reply (BM_LibcurlPostSameCall).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows (Time is wall, CPU this process's).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstring>
#include <string>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CCapConReq.h"
#include "CCapHeader.h"
#include "CCapServerRes.h"
#include "CCapSocket.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "CapPeer.h"
#include "hessian_output.h"
#include "hessian_wrappers.h"
#include "support/HessianCurlPost.h"

namespace {

constexpr uint32_t kClient = 0x0A0B0C0D;
constexpr uint32_t kUser = 41;
constexpr uint32_t kSession = 0x5E55;

// The transport with its two reports kept to the least: the status is
// noted and the response freed.
class BenchCapSocket : public CCapSocket {
public:
    void SendReport(EReportState, unsigned, unsigned, unsigned short, const WCHAR*) override {}
    void OnCAPMsgReceived(NStatusDefs::ECStatus status, CCapServerRes* response, unsigned) override {
        m_status = status;
        delete response;
    }
    NStatusDefs::ECStatus m_status = NStatusDefs::CAP_STATUS_FAILED;
};

struct SCapWorld {
    SCapWorld() {
        peer.SetIds(kClient, kUser, kSession);
        // The transport posts to 127.0.0.3 at port 80; the APP entry routes it to the peer.
        setenv("ZUVO_HOST_APP", ("127.0.0.3:" + std::to_string(peer.Port())).c_str(), 1);
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        CIPAddr address;
        address.SetIPAddress(127, 0, 0, 3);
        model.SetAppSrvIPAddr(address);
        model.SetAppSrvPort(80);
        model.SetClientId(kClient);
        model.SetSessionId(kSession);
        CUserPrefs::GetInstance().SetUserID(kUser);
    }
    BenchFolder root;
    zuvo::test::CapPeer peer;
};

SCapWorld& World() {
    static SCapWorld world;
    return world;
}

void BM_CapTransaction(benchmark::State& state) {
    World();
    BenchCapSocket socket;
    CCapConReq request(kClient, kUser, kSession);
    for (auto _ : state) {
        if (!socket.SendCapMsg(&request) || socket.m_status != NStatusDefs::CAP_STATUS_OK)
            state.SkipWithError("transaction failed");
    }
}
BENCHMARK(BM_CapTransaction)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

// The call the transport posts for the connect request.
std::string SameCall() {
    CCapConReq request(kClient, kUser, kSession);
    std::string packet(request.GetCAPPacketLength(), '\0');
    CCapHeader header{};
    header.m_mark = NCap::PACKET_MARK;
    header.m_clientId = kClient;
    header.m_userId = kUser;
    header.m_headerByte = request.m_headerByte;
    header.m_field2 = CCapHeader::FIELD_2;
    header.m_field3 = CCapHeader::FIELD_3;
    header.m_sessionId = kSession;
    header.m_field5 = CCapHeader::FIELD_5;
    header.m_field6 = CCapHeader::FIELD_6;
    header.m_field7 = CCapHeader::FIELD_7;
    header.m_msgType = request.m_msgType;
    header.m_payloadLength = static_cast<uint32_t>(packet.size() - NCap::HEADER_SIZE);
    std::memcpy(packet.data(), &header, sizeof header);
    request.PrepareCAPPacket(reinterpret_cast<unsigned char*>(packet.data()) + NCap::HEADER_SIZE);
    hessian::hessian_output out;
    std::string call;
    out.begin_call(call, CCapSocket::CAP_METHOD);
    hessian::wrappers::Binary argument(packet);
    out.write_object(call, &argument);
    return out.end_call(call);
}

void BM_LibcurlPostSameCall(benchmark::State& state) {
    SCapWorld& world = World();
    const std::string body = SameCall();
    const std::string url = "http://127.0.0.3:" + std::to_string(world.peer.Port()) + CCapSocket::CAP_PATH;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        if (zuvo::bench::CurlPostOnce(url, body).size() < 48) state.SkipWithError("libcurl POST failed");
    }
}
BENCHMARK(BM_LibcurlPostSameCall)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
