// The portal facts of an access point as the topology request carries them.
// The values are those of the access-point records and the servers; they
// travel unchanged (the service type as its low 8 bits), so any value the
// engine holds may be passed.
#pragma once

#include <cstdint>

namespace zuvo::enumarations {

enum eServiceType : int32_t {
    eServiceTypeNone = 0,
    eServiceTypeCaptive = 1,  // a captive portal; other values are the servers' service kinds
};

enum eCaptiveLoginType : int32_t {
    eCaptiveLoginNone = 0,
    eCaptiveLoginAcceptTerms = 1,  // an accept-terms page
    eCaptiveLoginCredentials = 2,  // 2 and 3: credential logins
    eCaptiveLoginCredentialsOther = 3,
};

enum eCaptivePayType : int32_t {
    eCaptivePayFree = 0,
    eCaptivePayPaid = 1,
    eCaptivePayUnknown = 2,  // and any other value
};

// The portal's login protocol, as the servers number them.
enum eCaptiveProtocolType : int32_t {
    eCaptiveProtocolNone = 0,
};

}  // namespace zuvo::enumarations
