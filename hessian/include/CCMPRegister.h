// The register exchange: makes a new installation known to the servers,
// which assign its client number (GetCNC after a good reply).
#pragma once

#include "CCMPMessage.h"

class CMacAddr;

namespace zuvo_protocol {

class HESSIAN_API CCMPRegister : public CCMPMessage {
public:
    static const char* const m_spszMethodName;

    // Creates the request and response records in their initial state.
    CCMPRegister();
    ~CCMPRegister() override;

    // The version in its 64-bit form, the flags and the machine's MAC address
    // (as "mac" and again as "uniqId"); "manuf" and "model" present and
    // empty, "secSinceInst", "resX" and "resY" 0.
    bool PrepareRequestBody(int clientVersion, int64_t flags, const CMacAddr& mac);
    // The operating system, as the connect exchange sends it; each byte of
    // the edition text (NUL-terminated; null counts as empty) becomes one unit.
    bool PrepareRequestBodyOsInfo(int osMaj, int osMin, int osSp, int osBuild, int osRev, int language,
                                  const char* osEdit);
    // The installation campaign; both texts (NUL-terminated 8-bit, one unit
    // per byte; null counts as empty) go out present even when empty, and
    // "downloadDate" is 0.
    bool PrepareRequestBodyCampaign(int channel, int id, int keyword, int creative, const char* referringUrl,
                                    int landPage, const char* cookie);

    // The reply's status as an unsigned 8-bit number; 0 is true, otherwise
    // false with the reply's "description" copied into description when not empty.
    bool IsResponseOk(int& status, std::u16string& description) override;

protected:
    const char* GetMethodName() const override;
};

}  // namespace zuvo_protocol
