// The Server Resource's envelope of the CCMP exchanges: which server a
// request goes to, the engine's 42-byte header, the "sendClientRequest"
// call with its reply checks, the retries of a failed step, the end of an
// exchange and the reply dispatch.
#include <cstring>
#include <new>
#include <string>

#include "CAutoLock.h"
#include "CC2ACCMPReportMsg.h"
#include "CCMPReqStrings.h"
#include "CCcmpPassRetReq.h"
#include "CCcmpPassRetRes.h"
#include "CClientPrefs.h"
#include "CCommonDBman.h"
#include "CIPAddr.h"
#include "CMacAddr.h"
#include "CRuntimeDatabase.h"
#include "CServerResource.h"
#include "CThreadsMan.h"
#include "CcmpEnvelope.h"
#include "CcmpFormat.h"
#include "EngineTrace.h"
#include "NTriggers.h"
#include "hessian_proxy.h"
#include "hessian_wrappers.h"
#include "platform/NetWaits.h"

namespace {

constexpr unsigned FILE_CALL = 55;
constexpr unsigned FILE_DISPATCH = 56;
constexpr unsigned FILE_SEND = 57;
constexpr unsigned MSG_CALL_START = 647;
constexpr unsigned MSG_NO_REPLY = 648;
constexpr unsigned MSG_CALL_FAILED = 649;
constexpr unsigned MSG_REPLY_SHORT = 650;
constexpr unsigned MSG_REPLY_HEADER_REFUSED = 651;
constexpr unsigned MSG_REPLY_LENGTH = 652;
constexpr unsigned MSG_REPLY_EXCESS = 653;
constexpr unsigned MSG_REQUEST_LENGTH = 654;
constexpr unsigned MSG_HEADER = 655;
constexpr unsigned MSG_RECEIVED_HEADER = 656;
constexpr unsigned MSG_STATE = 657;
constexpr unsigned MSG_END_EXCHANGE = 663;
constexpr unsigned MSG_DISPATCH = 667;
constexpr unsigned MSG_HANDLER_FAILED = 668;
constexpr unsigned MSG_RETRY = 670;
constexpr unsigned MSG_RETRIES_EXHAUSTED = 671;
constexpr unsigned MSG_NOT_PARSED = 674;
constexpr unsigned MSG_SEND = 678;
constexpr unsigned MSG_SEND_FAILED = 685;
constexpr unsigned MSG_DEFAULT_HOST = 686;
constexpr unsigned MSG_RESOLVED = 687;
constexpr unsigned MSG_DNS_ERROR = 688;

// The header's fixed values and offsets.
constexpr unsigned char HEADER_MARK = 26;  // byte 0 of every header
constexpr unsigned OFFSET_CLIENT = 1;
constexpr unsigned OFFSET_USER = 5;
constexpr unsigned OFFSET_SUB_TYPE = 17;
constexpr unsigned OFFSET_SESSION = 23;
// A step is tried this many times more before it is given up.
constexpr int MAX_RETRIES = 10;
// The path of every call to the servers.
constexpr const char* SERVICE_PATH = "/remoting/HessianService";
// How long a lookup of the default host may take.
constexpr unsigned DNS_TIMEOUT_MS = 5000;

void PutU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutU32(unsigned char* p, uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t GetU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A reply's value with everything in it (a server may answer with a list or
// a map instead of the binary).
void FreeTree(hessian::wrappers::Object* value) {
    using namespace hessian::wrappers;
    if (!value) return;
    if (auto* list = dynamic_cast<List*>(value)) {
        for (Object* element : list->elements()) FreeTree(element);
    } else if (auto* map = dynamic_cast<Map*>(value)) {
        for (const auto& entry : map->entries()) FreeTree(entry.second);
    }
    delete value;
}

// The sub-type of the header by CCMP type.
unsigned char SubType(WORD type) {
    if (type == 9 || type == 21) return 2;
    if (type == 19) return 3;
    return 1;
}

}  // namespace

void CServerResource::WriteCcmpHeader(unsigned char* out, WORD type, DWORD clientId, DWORD userId, DWORD sessionId,
                                      DWORD packetLength) {
    std::memset(out, 0, SCcmpHeader::SIZE);
    out[0] = HEADER_MARK;
    PutU32(out + OFFSET_CLIENT, clientId);
    PutU32(out + OFFSET_USER, userId);
    out[OFFSET_SUB_TYPE] = SubType(type);
    out[18] = 2;
    PutU32(out + 19, 3);
    PutU32(out + OFFSET_SESSION, sessionId);
    out[27] = 5;
    PutU32(out + 28, 6);
    PutU32(out + 32, 7);
    PutU16(out + SCcmpHeader::TYPE_OFFSET, type);
    PutU32(out + SCcmpHeader::LENGTH_OFFSET, packetLength);
}

int64_t CServerResource::CheckCcmpReply(const unsigned char* reply, size_t length, DWORD sessionId, WORD expectedType) {
    return NCcmpEnvelope::CheckReply(reply, length, sessionId, expectedType);
}

CIPAddr CServerResource::GetServerAddress(UINT slot, bool resolve) {
    CCommonDBman& db = CCommonDBman::GetInstance();
    CIPAddr address = db.GetSrvIPAddr(static_cast<EServerType>(slot));
    if ((slot != 0 || !address.IsEmpty()) && !resolve) return address;
    std::string host;
    db.GetDefSrvIPAddrStr(host);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SEND, LOG_LEVEL_TRACE, MSG_DEFAULT_HOST, "%s|", host.c_str());
    const DNSResolveErrorCode code = address.ResolveDNS(host.c_str(), DNS_TIMEOUT_MS, false);
    if (code == DNS_RESOLVE_OK) {
        db.SetSrvIPAddr(SERVER_DEFAULT, address);
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SEND, LOG_LEVEL_TRACE, MSG_RESOLVED, "%S|", address.ToString().c_str());
    } else {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SEND, LOG_LEVEL_ERROR, MSG_DNS_ERROR, "%u|", static_cast<unsigned>(code));
    }
    return address;
}

void CServerResource::SetState(uint8_t state) {
    const uint8_t old = m_state.exchange(state);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_TRACE, MSG_STATE, "%S|%S|", old ? u"Idle" : u"Calling",
                 state ? u"Idle" : u"Calling");
}

bool CServerResource::SendCcmp(CCcmpSrvReq& packet, UINT slot, bool resolve) {
    packet.Trace();
    const CIPAddr server = GetServerAddress(slot, resolve);
    if (server.IsEmpty()) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SEND, LOG_LEVEL_ERROR, MSG_SEND_FAILED, "%u|", slot);
        return false;
    }
    std::string text;
    for (const char16_t c : std::u16string(server.ToString().c_str())) text += static_cast<char>(c);
    if (!CreateConnection(text.c_str(), SERVICE_PATH)) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SEND, LOG_LEVEL_ERROR, MSG_SEND_FAILED, "%u|", slot);
        return false;
    }
    const unsigned packetLength = packet.GetCCMPPacketLength();
    const unsigned length = SCcmpHeader::SIZE + packetLength;
    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    if (!buffer) return false;
    CClientPrefs& prefs = CClientPrefs::GetInstance();
    WriteCcmpHeader(buffer, packet.GetCCMPType(), prefs.GetClientID(), prefs.GetUserID(), prefs.GetSessionID(),
                    packetLength);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_TRACE, MSG_HEADER, "%d|%d|%d|%u|%d|",
                 static_cast<int>(prefs.GetSessionID()), static_cast<int>(packet.GetCCMPType()),
                 static_cast<int>(prefs.GetUserID()), prefs.GetClientID(), static_cast<int>(packetLength));
    packet.Serialize(buffer + SCcmpHeader::SIZE);
    const bool ok = CallSendClientRequest(buffer, length, server);
    delete[] buffer;
    if (!ok) ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SEND, LOG_LEVEL_ERROR, MSG_SEND_FAILED, "%u|", slot);
    return ok;
}

bool CServerResource::CallSendClientRequest(const unsigned char* request, unsigned length, const CIPAddr& server) {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_TRACE, MSG_CALL_START, "");
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_TRACE, MSG_REQUEST_LENGTH, "%u|", length);
    SetState(0);
    m_rxHeader.SetLength(length);
    RaiseCcmpReport(REPORT_STATE_CONNECTING, m_rxHeader.GetType(), static_cast<ULONG>(server), m_port, 0, true);

    auto* binary = new (std::nothrow)
        hessian::wrappers::Binary(std::string(reinterpret_cast<const char*>(request), length));
    hessian::wrappers::List args(hessian::wrappers::List::list_type{binary});
    hessian::wrappers::Object* reply = nullptr;
    bool called = false;
    try {
        // The post ends within its time limit however the server answers,
        // and at once when the exchange is abandoned.
        zuvo::net::WaitLimits limits;
        limits.requestMs = m_postTimeLimitMs.load();
        limits.cancel = CancelHandle();
        zuvo::net::ScopedWaitLimits bounded(limits);
        called = binary && CallMethod("sendClientRequest", &reply, &args);
    } catch (...) {
        called = false;
    }
    bool accepted = false;
    if (!called || !reply) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_ERROR, called ? MSG_NO_REPLY : MSG_CALL_FAILED, "");
    } else {
        if (hessian::hessian_proxy* proxy = GetHessianProxy()) {
            std::memcpy(m_cookie, proxy->cookie(), sizeof m_cookie);
            m_cookie[hessian::hessian_proxy::cookie_chars - 1] = 0;
            proxy->clear_cookie();
        }
        if (auto* bytes = dynamic_cast<hessian::wrappers::Binary*>(reply)) {
            const std::string value = bytes->value();
            const auto* data = reinterpret_cast<const unsigned char*>(value.data());
            if (value.size() < SCcmpHeader::SIZE) {
                ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_ERROR, MSG_REPLY_SHORT, "%u|",
                             static_cast<unsigned>(value.size()));
            } else {
                const int64_t payload = CheckCcmpReply(data, value.size(), CClientPrefs::GetInstance().GetSessionID(),
                                                       m_expectedType);
                if (payload < 0) {
                    const uint32_t announced = GetU32(data + SCcmpHeader::LENGTH_OFFSET);
                    if (announced < value.size() - SCcmpHeader::SIZE)
                        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_ERROR, MSG_REPLY_EXCESS, "%u|",
                                     static_cast<unsigned>(value.size() - SCcmpHeader::SIZE - announced));
                    else
                        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_ERROR, MSG_REPLY_HEADER_REFUSED, "%u|%u|",
                                     static_cast<unsigned>(data[0]), announced);
                } else {
                    std::memcpy(m_rxHeader.bytes, data, SCcmpHeader::SIZE);
                    m_lastResType = m_rxHeader.GetType();
                    delete[] m_payload;
                    m_payload = nullptr;
                    m_payloadLen = static_cast<uint32_t>(payload);
                    m_payload = new (std::nothrow) unsigned char[m_payloadLen ? m_payloadLen : 1];
                    if (m_payload) {
                        if (m_payloadLen) std::memcpy(m_payload, data + SCcmpHeader::SIZE, m_payloadLen);
                        accepted = true;
                        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_TRACE, MSG_RECEIVED_HEADER, "%d|%d|%d|",
                                     static_cast<int>(GetU32(data + OFFSET_SESSION)), static_cast<int>(m_lastResType),
                                     static_cast<int>(m_payloadLen));
                    } else {
                        m_payloadLen = 0;
                        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_ERROR, MSG_REPLY_LENGTH, "%u|", 0u);
                    }
                }
            }
        } else {
            ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_ERROR, MSG_NO_REPLY, "");
        }
    }
    FreeTree(reply);
    delete binary;
    SetState(1);
    return accepted;
}

bool CServerResource::SendRequest(WORD type) {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SEND, LOG_LEVEL_TRACE, MSG_SEND, "%S|%u|", CCMPReqStrings[type],
                 static_cast<unsigned>(type));
    RaiseServerResReport(SRV_RES_REPORT_SENDING, type);
    m_expectedType = type;
    m_rxHeader.SetType(type);
    if (m_bCancelRequested.load()) return false;
    switch (type) {
    case NCcmp::CCMP_TYPE_PASSWORD_RETRIEVAL: {
        CCcmpPassRetReq request;
        request.PrepareReq(0, CRuntimeDatabase::GetInstance().GetReqPassUserName(), CMacAddr());
        return SendCcmp(request, SERVER_ACCESS, false);
    }
    case 3: return SendLogFileReport();
    case 8: return SendAccessRequest();
    case 9: return SendLoginRequest();
    case 13: return SendConnectionReport();
    case 19: return SendTopology();
    case 21: return SendConnect();
    case 24: return SendRegistration();
    case 26: return SendBehaviour();
    default: return false;
    }
}

bool CServerResource::SendWithRetries(WORD type) {
    bool ok = SendRequest(type);
    ITrigger* exitTrigger = CThreadsMan::GetInstance().GetExitTrigger();
    while (!ok) {
        bool stop = false;
        {
            CAutoLock hold(m_pLock);
            ++m_retryCount;
            if (m_retryCount <= MAX_RETRIES) {
                ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_DISPATCH, LOG_LEVEL_TRACE, MSG_RETRY, "%u|%u|",
                             static_cast<unsigned>(type), static_cast<unsigned>(m_retryCount));
                ok = SendRequest(type);
                stop = ok;
            } else {
                ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_DISPATCH, LOG_LEVEL_WARNING, MSG_RETRIES_EXHAUSTED, "%u|%u|",
                             static_cast<unsigned>(type), static_cast<unsigned>(MAX_RETRIES));
                SetLoginFlag(false);
                m_retryCount = 0;
                if (type == NCcmp::CCMP_TYPE_PASSWORD_RETRIEVAL) ReportPasswordResult(1);
                stop = true;
            }
            if (exitTrigger && NTriggers::WaitForTrigger(exitTrigger, 0) == exitTrigger) stop = true;
            if (m_pCancelEvent && NTriggers::WaitForTrigger(m_pCancelEvent, 0) == m_pCancelEvent) {
                m_pCancelEvent->Reset();
                stop = true;
            }
        }
        if (stop) break;
    }
    return ok;
}

void CServerResource::EndExchange(WORD status) {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CALL, LOG_LEVEL_TRACE, MSG_END_EXCHANGE, "%u|",
                 static_cast<unsigned>(status));
    m_state = 1;
    KillScheduleTimer();
    RaiseServerResReport(SRV_RES_REPORT_EXCHANGE_END, status);
    WORD r = 0;
    if (status == 0) {
        r = HandleReply();
        if (r == 0) {
            if (m_bRelogin) {
                m_bRelogin = false;
            } else {
                RaiseCcmpReport(REPORT_STATE_FINISHED, m_rxHeader.GetType(), 0, 0, 0, true);
                ContinueSequence();
            }
        }
    }
    if (status != 0 || r != 0) RaiseCcmpReport(REPORT_STATE_FINISHED, m_rxHeader.GetType(), 0, 0, r ? r : status, true);
    // The abandoning is over: the next post is not ended by it.
    EndCancel();
}

WORD CServerResource::HandleReply() {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_DISPATCH, LOG_LEVEL_TRACE, MSG_DISPATCH, "%S|%d|",
                 CCMPReqStrings[m_lastResType], static_cast<int>(m_lastResType));
    m_retryCount = 0;
    WORD result = 1;
    switch (m_lastResType) {
    case NCcmp::CCMP_TYPE_PASSWORD_RETRIEVAL: result = HandlePasswordReply(); break;
    case 3: result = HandleLogFileReply(); break;
    case 8: result = HandleAccessReply(); break;
    case 9: result = HandleLoginReply(); break;
    case 13: result = HandleConnReportReply(); break;
    case 19:
    case 25: result = HandleTopologyReply(); break;
    case 21: result = HandleConnectReply(); break;
    case 24: result = HandleRegistrationReply(); break;
    case 26: result = HandleBehaviourReply(); break;
    default: break;
    }
    if (result != 0)
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_DISPATCH, LOG_LEVEL_ERROR, MSG_HANDLER_FAILED, "%u|",
                     static_cast<unsigned>(result));
    return result;
}

WORD CServerResource::ParseCcmpResponse(CSrvRes& res) {
    res.SetMsgId(m_lastResType);
    if (m_payload && res.DeSerialize(m_payload, m_payloadLen, 8) && res.VerifyData()) return 0;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_DISPATCH, LOG_LEVEL_ERROR, MSG_NOT_PARSED, "%u|",
                 static_cast<unsigned>(m_lastResType));
    return 4;
}

WORD CServerResource::HandlePasswordReply() {
    CCcmpPassRetRes res;
    WORD result = 27;  // the reply could not be parsed
    if (ParseCcmpResponse(res) == 0) result = res.IsValidUser() ? 0 : 18;
    ReportPasswordResult(result);
    return result;
}
