// The captive-portal client's web requests: one request at a time, prepared
// with SetGet or SetPost, adjusted, then performed. All strings are 8-bit.
#pragma once

#include <cstdint>
#include <string>

#include "HotspotGateApi.h"

// SetOption numbers.
enum EHTTPTransportOption : int32_t {
    HTTP_OPTION_VERIFY_TLS = 1,        // certificate and host verification
    HTTP_OPTION_FOLLOW_REDIRECTS = 2,  // follow "Location" answers
};

class HOTSPOTGATE_API IHTTPTransport {
public:
    virtual ~IHTTPTransport();
    virtual bool SetGet(const std::string& url) = 0;
    // The caller keeps url and body alive until Perform.
    virtual bool SetPost(const std::string& url, const std::string& body) = 0;
    virtual bool SetOption(int option, bool on) = 0;
    // Raw response headers, body and (when httpStatus is given) the status.
    virtual bool Perform(std::string& headers, std::string& body, int32_t* httpStatus) = 0;
    // One extra request header line; a later call replaces it.
    virtual bool AddHeader(const std::string& line) = 0;
    // Why the last Perform failed (empty when it did not).
    virtual std::string GetErrorText() const = 0;
    // Cuts the prepared request's whole time (connect included) to this many
    // milliseconds when that is shorter than its own time-outs; false
    // without a prepared request. A transport without time-outs of its own
    // may ignore it.
    virtual bool SetTimeLimit(uint32_t milliseconds);
};
