// The topology exchange: the access points the client knows, and the
// servers' knowledge of them.
#pragma once

#include "CCMPMessage.h"

namespace zuvo_protocol {

class HESSIAN_API CCCMPTopology : public CCMPMessage {
public:
    static const char* const m_spszMethodName;

    // Creates the request and response records in their initial state.
    CCCMPTopology();
    ~CCCMPTopology() override;

    // Always true; status and description are left untouched (the reply is
    // judged by its header's session).
    bool IsResponseOk(int& status, std::u16string& description) override;

protected:
    const char* GetMethodName() const override;
};

}  // namespace zuvo_protocol
