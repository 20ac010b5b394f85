// The "Server Resource" worker (router index 1): does all traffic with the
// service's servers. Its queue carries the transaction layer's AO requests
// and cancellations, its schedule timer and the force-topology request; for
// each AO request it runs one exchange on its own thread and answers with an
// AO response. CancelCurrentRequest is the one operation other threads call.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "CMacAddr.h"
#include "CWorkerThread.h"
#include "CZuvoHessian.h"
#include "platform/WinTypes.h"

class CAOReqBase;
class CCcmpSrvReq;
class CIPAddr;
class CSrvRes;
class ILock;
class ITrigger;
namespace zuvo_protocol {
class CCMPMessage;
}

// The server-resource reports (C2A 8) the Server Resource raises.
enum EServerResReport : uint8_t {
    SRV_RES_REPORT_LOGIN_FLAG = 0,         // the server login flag changed; its new value
    SRV_RES_REPORT_PASSWORD_PENDING = 1,   // the pending password retrieval changed; its new value
    SRV_RES_REPORT_SENDING = 2,            // a request is about to be sent; its CCMP type
    SRV_RES_REPORT_EXCHANGE_END = 3,       // an exchange ended; the status
    SRV_RES_REPORT_AO_REQUEST = 4,         // an AO request arrived; AO type - 10
    SRV_RES_REPORT_AO_CANCELLED_CALL = 5,  // an AO arrived while a CCMP call was unfinished; 0
};

// The engine's header in front of every CCMP packet (and reply): 42 bytes,
// packed, multi-byte fields little-endian (kept as bytes, read and written
// through the accessors).
struct SCcmpHeader {
    static constexpr unsigned SIZE = 42;
    static constexpr unsigned TYPE_OFFSET = 36;
    static constexpr unsigned LENGTH_OFFSET = 38;
    unsigned char bytes[SIZE] = {};

    uint16_t GetType() const { return static_cast<uint16_t>(bytes[TYPE_OFFSET] | bytes[TYPE_OFFSET + 1] << 8); }
    void SetType(uint16_t type) {
        bytes[TYPE_OFFSET] = static_cast<unsigned char>(type);
        bytes[TYPE_OFFSET + 1] = static_cast<unsigned char>(type >> 8);
    }
    void SetLength(uint32_t length) {
        for (unsigned i = 0; i < 4; ++i) bytes[LENGTH_OFFSET + i] = static_cast<unsigned char>(length >> (8 * i));
    }
};
static_assert(sizeof(SCcmpHeader) == SCcmpHeader::SIZE);

class CServerResource : public CWorkerThread, public CZuvoHessian {
public:
    static CServerResource& GetInstance();
    void OnMessage(CCoreMsg* msg) override;
    // true: abandon the exchange in progress (the RPC post is aborted, the
    // retries stop, nothing more is sent until the exchange has ended);
    // false: the abandoning is over. Any thread.
    void CancelCurrentRequest(bool cancel);

    // The server login flag and the pending password retrieval, each raising
    // its server-resource report when it changes.
    void SetLoginFlag(bool on);
    void SetPasswordPending(bool on);
    // C2A 2 with the status, then no retrieval pending.
    void ReportPasswordResult(WORD status);
    // The login's result to the client manager (C2A 0 there).
    void PostLoginResult(WORD status);
    // Ends an exchange: 0 it succeeded, 1 it failed, 2 an AO cancelled it.
    void EndExchange(WORD status);

    // The server of an address slot; slot 0 (or any slot with resolve) from
    // the default host name when empty or asked to.
    CIPAddr GetServerAddress(UINT slot, bool resolve);
    // One CCMP packet behind the engine's header in a "sendClientRequest"
    // call; true when a valid reply is stored.
    bool SendCcmp(CCcmpSrvReq& packet, UINT slot, bool resolve);
    // Builds and sends the request of the CCMP type (false at once while an
    // exchange is being abandoned).
    bool SendRequest(WORD type);
    // The request, tried again after each failure up to 11 times in all.
    bool SendWithRetries(WORD type);
    // The stored reply to its handler; 0 when accepted.
    WORD HandleReply();
    // DeSerialize (one-byte count) and VerifyData of the stored payload: 0, else 4.
    WORD ParseCcmpResponse(CSrvRes& res);

    // The 42-byte header of a request (every field little-endian).
    static void WriteCcmpHeader(unsigned char* out, WORD type, DWORD clientId, DWORD userId, DWORD sessionId,
                                DWORD packetLength);
    // Checks a reply's header against the session and the type asked for and
    // its length field against the bytes that follow; the payload's length,
    // or -1 when the reply is refused. Nothing is read past length.
    static int64_t CheckCcmpReply(const unsigned char* reply, size_t length, DWORD sessionId, WORD expectedType);

    // One typed message posted to a server; true when reply bytes are stored.
    bool PostTyped(zuvo_protocol::CCMPMessage& msg, WORD reportType, const CIPAddr& server, DWORD replyCapacity,
                   WORD responseType);
    // The header of a typed request with the client's ids.
    bool PrepareTypedHeader(zuvo_protocol::CCMPMessage& msg, bool lanAware);
    // The client flags sent in registration, connect and connection reports.
    uint64_t ClientFlags();
    // A wired connection or a default access point.
    bool NetworkPresent();
    // The MAC address a registration sends.
    CMacAddr RegistrationMac();
    // The topology period the debug ini sets, in ms (0: the network profile's).
    DWORD GetDebugTopologyPeriodMs() const { return m_topologyPeriodMs; }
    // "TopologyFrequency" in seconds to the period in ms (1 to 9 count as 10).
    static DWORD TopologyPeriodFromSeconds(int seconds);

    // How long one post to a server may take in all, in real time: the
    // rescue time of the transaction it serves (a server that drips its reply
    // never holds the Server Resource longer). Tests shorten it.
    void SetPostTimeLimit(DWORD realMs) { m_postTimeLimitMs = realMs; }

    bool IsPasswordPending() const { return m_bPasswordPending.load(); }
    bool IsTopologyForced() const { return m_bTopologyForced.load(); }

private:
    CServerResource();
    ~CServerResource() override;

    void HandleAORequest(CAOReqBase* ao);
    void ResetExchange();
    void ClearRetryCount();
    void RaiseServerResReport(EServerResReport kind, DWORD value);
    // A CCMP report (C2A 7) of the state with the current type.
    void RaiseCcmpReport(uint8_t state, DWORD id, DWORD dataSize, DWORD expectedLen, WORD result, bool cookie);
    void KillScheduleTimer();
    // One "sendClientRequest" call with the request bytes; the reply checked
    // and stored.
    bool CallSendClientRequest(const unsigned char* request, unsigned length, const CIPAddr& server);
    void SetState(uint8_t state);
    WORD HandlePasswordReply();
    // The cancel event's handle, for the wait limits of a post: set, it ends
    // the post in flight.
    HANDLE CancelHandle() const;
    // The end of an abandoning: the flag cleared and the event reset, never
    // in the middle of a cancel.
    void EndCancel();

    // The exchanges of the AOs.
    void StartLogin();
    void ConnectStep();
    void PasswordStep();
    void ScheduleStep();
    void ForceTopology();
    // The rest of the login sequence after a handled reply.
    void ContinueSequence();
    // Sends the request that follows m_lastResType; done when the sequence ends.
    bool NextStep(bool& done);
    void ArmSchedule(bool soon);
    bool IsTopologyDue();
    void TopologyStep();

    // The requests and reply handlers by type.
    bool SendAccessRequest();
    bool SendLoginRequest();
    bool SendConnectionReport();
    bool SendLogFileReport();
    WORD HandleAccessReply();
    WORD HandleLoginReply();
    WORD HandleConnReportReply();
    WORD HandleLogFileReply();
    bool SendRegistration();
    bool SendConnect();
    bool SendBehaviour();
    bool SendTopology();
    WORD HandleRegistrationReply();
    WORD HandleConnectReply();
    WORD HandleBehaviourReply();
    WORD HandleTopologyReply();
    void ReadDebugValues();
    void FreeReply();

    char16_t m_cookie[128] = {};
    uint16_t m_lastResType = 0;
    uint32_t m_payloadLen = 0;
    unsigned char* m_payload = nullptr;
    SCcmpHeader m_rxHeader;
    int32_t m_timerId;
    uint8_t m_timerKind = 0;
    // 1 idle, 0 a CCMP call on the wire.
    std::atomic<uint8_t> m_state{1};
    int32_t m_retryCount = 0;
    uint16_t m_expectedType = 0xFFFF;
    uint32_t m_lastTopologyMs = 0;
    uint8_t m_dumpIndex = 0;
    std::atomic<bool> m_bPasswordPending{false};
    uint16_t m_port;
    std::atomic<bool> m_bTopologyForced{false};
    ITrigger* m_pCancelEvent;
    ILock* m_pLock;
    std::atomic<bool> m_bCancelRequested{false};
    // Makes a cancel (flag, event, abort) and the end of the abandoning
    // (flag and event cleared) whole to each other: a cancel half done when
    // an exchange ends would otherwise leave the event set for the next one.
    std::mutex m_cancelLock;
    std::atomic<DWORD> m_postTimeLimitMs;
    bool m_bRelogin = false;
    bool m_bReleased = false;

    // The reply bytes of the last typed post.
    unsigned char* m_reply = nullptr;
    uint32_t m_replyLen = 0;
    CMacAddr m_connectBssid;
    bool m_bBehaviourEmpty = false;
    bool m_bBehaviourNotPosted = false;
    // Debug values, read once at construction.
    int m_fixedVersion = 0;
    std::u16string m_upgradePolicy;
    std::u16string m_updatePath;
    bool m_bDumpConnect = false;
    bool m_bDontSendTopology = false;
    bool m_bDontSendConnect = false;
    bool m_bDontSendRegister = false;
    DWORD m_topologyPeriodMs = 0;
};
