// The connect exchange: the client's check-in with the service's servers.
// The request tells which access point the client is on, its version and
// flags and the operating system; the reply carries the network
// parameters, the largest partition size, the verification sites, the
// logging parameters, a software-update notice and a spot page.
#pragma once

#include <vector>

#include "CCMPMessage.h"
#include "SVerUpdateParams.h"
#include "SVerifiedSiteItem.h"

class CMacAddr;

namespace zuvo_protocol {

class HESSIAN_API CCMPConnect : public CCMPMessage {
public:
    static const char* const m_spszMethodName;

    // Creates the request and response records in their initial state.
    CCMPConnect();
    ~CCMPConnect() override;

    // The body of the request: the version in its 64-bit form, the flags,
    // the access point's network-name buffer (all 32 bytes, trailing zeros
    // included) and MAC address; "cellOperator" present and empty,
    // "dataChannelMask" 0.
    bool PrepareRequestBody(int clientVersion, int64_t flags, const unsigned char (&ssid)[32], const CMacAddr& bssid);
    // The operating system; each byte of the edition text (NUL-terminated; a
    // null pointer counts as empty) becomes one unit.
    bool PrepareRequestBodyOsInfo(int osMaj, int osMin, int osSp, int osBuild, int osRev, int language,
                                  const char* osEdit);

    // The reply's status as an unsigned 8-bit number; 0 is true, otherwise
    // false with the reply's "description" copied into description when not empty.
    bool IsResponseOk(int& status, std::u16string& description) override;

    // The reading operations copy what the last ReadResponse left in the
    // reply record; a received text replaces the caller's only when it is
    // not empty.
    // "pcNetwork" (the 16-bit members zero-extended).
    bool GetNetworkParameters(int& pktRetry, int& pktTimeout, int& tplgyInterval, int& scanInterval,
                              int& maxTplgySpots);
    void GetPartitionSize(uint32_t& size);
    void GetLoggingParams(int& fileSize, int64_t& serverTime);
    // forceOpen: "forceOpenUrl" is not 0.
    void GetSpotURLData(bool& forceOpen, std::u16string& url);
    // The update notice; a "flags" value above 3 counts as no update.
    bool GetClientSwUpdateData(zuvo_data_layer::SVerUpdateParams& params);
    // Appends one item per received site, in the order received; the body
    // bytes become one unit each, sign-extended.
    bool GetVerificationData(std::vector<zuvo_data_layer::SVerifiedSiteItem>& sites);

    // Appends a readable dump of the reply to "CCMP Connect response.txt" in
    // the log folder of the data folder; nothing when it cannot be opened.
    void DumpResponse();

protected:
    const char* GetMethodName() const override;
};

}  // namespace zuvo_protocol
