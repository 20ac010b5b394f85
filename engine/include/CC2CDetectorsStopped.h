// A detector thread gave up the connection (type 28): apChange is true when
// the AP connectivity detector found it gone, false when the internet
// detection gave the access point up.
#pragma once

#include "CCoreMsg.h"

class ENGINE_API CC2CDetectorsStopped : public CCoreMsg {
public:
    explicit CC2CDetectorsStopped(bool apChange);
    CC2CDetectorsStopped(const CC2CDetectorsStopped& other);
    ~CC2CDetectorsStopped() override;

    bool GetApChange() const { return m_apChange; }

private:
    CC2CDetectorsStopped& operator=(const CC2CDetectorsStopped&);

    bool m_apChange;
};
