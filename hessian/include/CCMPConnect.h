// The connect exchange: the client's check-in with the service's servers.
#pragma once

#include "CCMPMessage.h"

namespace zuvo_protocol {

class HESSIAN_API CCMPConnect : public CCMPMessage {
public:
    static const char* const m_spszMethodName;

    // Creates the request and response records in their initial state.
    CCMPConnect();
    ~CCMPConnect() override;

    // The reply's status as an unsigned 8-bit number; 0 is true, otherwise
    // false with the reply's "description" copied into description when not empty.
    bool IsResponseOk(int& status, std::u16string& description) override;

protected:
    const char* GetMethodName() const override;
};

}  // namespace zuvo_protocol
