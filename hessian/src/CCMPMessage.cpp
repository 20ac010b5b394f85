#include "CCMPMessage.h"

#include <cstring>

#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesTypedCall.h"
#include "zuvo/cl/Request.h"
#include "zuvo/cl/Response.h"

namespace zuvo_protocol {

CCMPMessage::CCMPMessage(zuvo::cl::Request* request, zuvo::cl::Response* response)
    : m_pRequest(request), m_pResponse(response) {}

CCMPMessage::~CCMPMessage() {
    delete m_pRequest;
    delete m_pResponse;
}

bool CCMPMessage::PrepareRequestHeader(int cnc, int cnu, int64_t cnr, int os, int session) {
    if (m_pRequest == nullptr) return false;
    zuvo::cl::Header& header = m_pRequest->header;
    header.cnc.Set(cnc);
    header.cnu.Set(cnu);
    header.cnr.Set(cnr);
    header.os.Set(os);
    header.session.Set(session);
    m_pRequest->reqID.Set(0);
    return true;
}

bool CCMPMessage::BuildRequest(CZuvoOutput& output) {
    if (m_pRequest == nullptr) return false;
    const char* method = GetMethodName();
    const size_t length = method != nullptr ? std::strlen(method) : 0;
    if (length > UINT32_MAX) return false;
    return WriteTypedCall(method, static_cast<uint32_t>(length), *m_pRequest, output) == ZUVO_HES_OK;
}

bool CCMPMessage::ReadResponse(const char* data, uint32_t length) {
    if (m_pResponse == nullptr || (data == nullptr && length > 0)) return false;
    CZuvoHesReadContext context(reinterpret_cast<const BYTE*>(data), length);
    return ReadTypedReply(*m_pResponse, context) == ZUVO_HES_OK;
}

bool CCMPMessage::GetCNC(int& cnc) {
    cnc = m_pResponse != nullptr ? m_pResponse->header.cnc.Get() : 0;
    return true;
}

uint64_t CCMPMessage::GetCNR() {
    return m_pResponse != nullptr ? static_cast<uint64_t>(m_pResponse->header.cnr.Get()) : 0;
}

}  // namespace zuvo_protocol
