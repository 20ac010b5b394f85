// Error of the last WISPr login or logout.
#pragma once

#include <cstdint>

enum eWISPrErrors : int32_t {
    WISPR_NO_ERROR = 0,
    WISPR_SEND_FAILED = 1,          // a request could not be performed
    WISPR_LOGIN_REJECTED = 2,       // response code 100: login failed
    WISPR_GATEWAY_ERROR = 3,        // response code 102 or 255
    WISPR_NO_LOCATION = 4,          // a 302 without WISPr tags had no "Location"
    WISPR_NOT_INITIALIZED = 5,      // no transport, or no sleeper
    WISPR_BAD_ARGUMENTS = 6,        // null user or password, empty logoff URL
    WISPR_UNEXPECTED_REPLY = 7,     // a message type or code the step does not accept
    WISPR_MISSING_TAG = 8,          // a required tag is missing or empty
    WISPR_MISSING_URL = 9,          // NextURL or LoginResultsURL missing
    WISPR_DELAY_TOO_LONG = 10,      // Delay above the limit
    WISPR_STILL_PENDING = 11,       // after the delay the poll did not answer 50
    WISPR_PROXY_NOT_REDIRECT = 12,  // NextURL's reply was not message type 100
    WISPR_INSECURE_LOGIN_URL = 13,  // credentials would travel over plain http
    WISPR_LOGIN_HOST_REFUSED = 14,  // the login page is not on the host the caller allowed
};
