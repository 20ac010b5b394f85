// The behaviour report: the usage records collected since the last report.
#pragma once

#include "CCMPMessage.h"

namespace zuvo_protocol {

class HESSIAN_API CCMPClientBehavior : public CCMPMessage {
public:
    static const char* const m_spszMethodName;

    // Creates the request and response records in their initial state.
    CCMPClientBehavior();
    ~CCMPClientBehavior() override;

    // The reply's status as an signed 8-bit number; 0 is true, otherwise
    // false with the reply's "desc" copied into description when not empty.
    bool IsResponseOk(int& status, std::u16string& description) override;

protected:
    const char* GetMethodName() const override;
};

}  // namespace zuvo_protocol
