// The register exchange: makes a new installation known to the servers,
// which assign its client number (GetCNC after a good reply).
#pragma once

#include "CCMPMessage.h"

namespace zuvo_protocol {

class HESSIAN_API CCMPRegister : public CCMPMessage {
public:
    static const char* const m_spszMethodName;

    // Creates the request and response records in their initial state.
    CCMPRegister();
    ~CCMPRegister() override;

    // The reply's status as an unsigned 8-bit number; 0 is true, otherwise
    // false with the reply's "description" copied into description when not empty.
    bool IsResponseOk(int& status, std::u16string& description) override;

protected:
    const char* GetMethodName() const override;
};

}  // namespace zuvo_protocol
