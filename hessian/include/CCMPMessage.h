// One typed exchange with the service's servers: the message owns its
// request and response records, writes the request as a typed call of its
// method and reads the reply into the response. A message serves one
// exchange on the thread that made it and is then destroyed.
//
// Order of use: construct; PrepareRequestHeader; the exchange's body
// operations; BuildRequest; post the bytes; ReadResponse with the reply;
// IsResponseOk; the exchange's reading operations.
#pragma once

#include <cstdint>
#include <string>

#include "HessianApi.h"

class CZuvoOutput;

namespace zuvo::cl {
class Request;
class Response;
}  // namespace zuvo::cl

namespace zuvo_protocol {

class HESSIAN_API CCMPMessage {
public:
    virtual ~CCMPMessage();
    CCMPMessage(const CCMPMessage&) = delete;
    CCMPMessage& operator=(const CCMPMessage&) = delete;

    // Appends the typed call (the method of GetMethodName, the request
    // record as its one argument). On failure the output is cut back to its
    // length before the call and false is returned.
    virtual bool BuildRequest(CZuvoOutput& output);
    // Reads a typed reply into the response record: true when the whole
    // reply was read; bytes after its closing "z" are ignored. After a
    // failure the record holds what was read before it.
    virtual bool ReadResponse(const char* data, uint32_t length);
    // The exchange's verdict on the reply. A received description is copied
    // into description only when it is not empty.
    virtual bool IsResponseOk(int& status, std::u16string& description) = 0;

    // Fills the request's header (note the order: os before session) and
    // sets reqID to 0.
    bool PrepareRequestHeader(int cnc, int cnu, int64_t cnr, int os, int session);
    // "cnc" and "cnr" of the reply's header (0 when the reply had none).
    bool GetCNC(int& cnc);
    uint64_t GetCNR();

protected:
    // Takes ownership of both records. A record that could not be created
    // (null) makes every operation fail.
    CCMPMessage(zuvo::cl::Request* request, zuvo::cl::Response* response);
    virtual const char* GetMethodName() const = 0;

    zuvo::cl::Request* m_pRequest;
    zuvo::cl::Response* m_pResponse;
};

}  // namespace zuvo_protocol
