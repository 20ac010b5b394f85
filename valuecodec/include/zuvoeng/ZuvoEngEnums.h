// The enumerations carried by the engine-interface values. Every one is 32
// bits wide and numbered from 0 without gaps in the order listed; the numbers
// travel in field matrices and the names are the text of the text and XML
// forms. Each list below is the single declaration of its enumeration: the
// enumerators and their name table are both made from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuvo::zuvoeng {

// clang-format off
// Result code of an engine-interface call.
#define ZUVO_ENUM_EERROR_CODE(E)                                                                        \
    E(ERROR_CODE_NONE)          /* the call was accepted; the result's other fields are valid */       \
    E(ERROR_CODE_KEY_NOT_VALID) /* no session under this key (or not internal): Init and repeat */     \
    E(ERROR_CODE_INVALID_INPUT) /* the request was refused */                                          \
    E(ERROR_CODE_NOT_INIT)      /* the engine is not running */

// Encryption of a network.
#define ZUVO_ENUM_EENC_TYPE(E)                                                                          \
    E(ENC_TYPE_NONE)    /* open network */                                                             \
    E(ENC_TYPE_GENERAL) /* encrypted, of no kind listed below */                                       \
    E(ENC_TYPE_WEP)     /* WEP */                                                                      \
    E(ENC_TYPE_WPA)     /* WPA */                                                                      \
    E(ENC_TYPE_WPA2)    /* WPA2 */

// Class of an access point for SDK clients.
#define ZUVO_ENUM_EAP_TYPE(E)                                                                           \
    E(AP_TYPE_NONE)            /* neither of the two below */                                          \
    E(AP_TYPE_VERIFIED)        /* verified to reach the internet */                                    \
    E(AP_TYPE_REQUIRE_SIGN_IN) /* leads to a sign-in page (captive portal) */

// Display class of an access point for the internal client.
#define ZUVO_ENUM_EAP_TYPE_EXT(E)                                                                       \
    E(AP_TYPE_EXT_NONE)            /* not classified */                                                \
    E(AP_TYPE_EXT_PREFERRED)       /* one of the preferred networks */                                 \
    E(AP_TYPE_EXT_PUBLIC)          /* a public access point */                                         \
    E(AP_TYPE_EXT_OTHER)           /* any other access point */                                        \
    E(AP_TYPE_EXT_ACCESSIBLE)      /* known to be accessible */                                        \
    E(AP_TYPE_EXT_INACCESSIBLE)    /* known to be inaccessible */                                      \
    E(AP_TYPE_EXT_MAY_BE_OPEN)     /* may be open */                                                   \
    E(AP_TYPE_EXT_REQUIRE_SIGN_IN) /* leads to a sign-in page */                                       \
    E(AP_TYPE_EXT_AD_HOC)          /* an ad-hoc network */

// Availability class of an access point.
#define ZUVO_ENUM_EAP_INFO(E)                                                                           \
    E(AP_INFO_NONE)              /* not classified */                                                  \
    E(AP_INFO_NON_AVAIL)         /* not available */                                                  \
    E(AP_INFO_AVAIL)             /* available */                                                      \
    E(AP_INFO_NON_AVAIL_SEC)     /* secured and not available */                                      \
    E(AP_INFO_AVAIL_SEC_PWD)     /* secured, available with a key */                                  \
    E(AP_INFO_CAPTIVE)           /* captive portal */                                                 \
    E(AP_INFO_NON_AVAIL_SEC_PWD) /* secured with a key and not available */                           \
    E(AP_INFO_AVAIL_CAPTIVE)     /* available captive portal */

// What a connection through an access point gives.
#define ZUVO_ENUM_ECONNECTION_TYPE(E)                                                                   \
    E(CONNECTION_TYPE_NO_CONNECTION)             /* no internet */                                    \
    E(CONNECTION_TYPE_INTERNET_CONNECTION)       /* internet */                                       \
    E(CONNECTION_TYPE_TO_BE_MEASURED_CONNECTION) /* not measured yet */

// Venue category of an access point.
#define ZUVO_ENUM_EAP_CATEGORY(E)                                                                       \
    E(AP_CATEGORY_NONE) E(AP_CATEGORY_RESTAURANT) E(AP_CATEGORY_TRANSPORTATION) E(AP_CATEGORY_PARK)     \
    E(AP_CATEGORY_LIBRARY) E(AP_CATEGORY_HOTEL) E(AP_CATEGORY_COFFEE_SHOP) E(AP_CATEGORY_RECREATION)    \
    E(AP_CATEGORY_MEDICAL) E(AP_CATEGORY_COMMUNITY) E(AP_CATEGORY_RETAIL) E(AP_CATEGORY_OTHER)          \
    E(AP_CATEGORY_SCHOOL) E(AP_CATEGORY_EDUCATION) E(AP_CATEGORY_BOOK_STORE) E(AP_CATEGORY_AIRPORT)     \
    E(AP_CATEGORY_PORT) E(AP_CATEGORY_ENTERTAINMENT) E(AP_CATEGORY_CAMPING) E(AP_CATEGORY_MAIL)         \
    E(AP_CATEGORY_CLUB) E(AP_CATEGORY_SHOP) E(AP_CATEGORY_HOSPITAL) E(AP_CATEGORY_TOURIST)

// How a captive portal is passed.
#define ZUVO_ENUM_EAP_LOGIN_TYPE(E)                                                                     \
    E(AP_LOGIN_TYPE_NONE)         /* no login */                                                       \
    E(AP_LOGIN_TYPE_ACCEPT_TERMS) /* by accepting terms */                                             \
    E(AP_LOGIN_TYPE_CREDENTIALS)  /* with user name and password */

// Whether an access point is paid for.
#define ZUVO_ENUM_EAP_COST(E)                                                                           \
    E(AP_COST_NONE) /* cost not given */                                                               \
    E(AP_COST_PAY)  /* paid */                                                                         \
    E(AP_COST_FREE) /* free */

// Progress of a connection to an access point.
#define ZUVO_ENUM_ECONNECTION_STATUS(E)                                                                 \
    E(CONNECTION_STATUS_IDLE)              /* no connection attempt */                                 \
    E(CONNECTION_STATUS_ASSOCIATED)        /* associated with the access point */                      \
    E(CONNECTION_STATUS_IP)                /* an IP address was obtained */                            \
    E(CONNECTION_STATUS_INTERNET)          /* the internet is reached */                               \
    E(CONNECTION_STATUS_FAILED_TO_CONNECT) /* the connection attempt failed */                         \
    E(CONNECTION_STATUS_CONNECTED)         /* connected */

// The engine's connection mode.
#define ZUVO_ENUM_ECONNECTION_MODE(E)                                                                   \
    E(CONNECTION_MODE_AUTOMATIC)    /* the engine chooses and connects on its own */                   \
    E(CONNECTION_MODE_MANUAL)       /* the user chooses the access point */                            \
    E(CONNECTION_MODE_DISCONNECTED) /* disconnected */                                                 \
    E(CONNECTION_MODE_IDLE)         /* idle */

// How the engine starts.
#define ZUVO_ENUM_ESTARTUP_MODE(E)                                                                      \
    E(STARTUP_MODE_AUTOMATIC) /* starts connecting automatically */                                    \
    E(STARTUP_MODE_IDLE)      /* starts in idle mode */

// Who may see the user, or the user's friends.
#define ZUVO_ENUM_EPRIVACY_LEVEL(E)                                                                     \
    E(PRIVACY_LEVEL_SHOW_ALL)     /* everybody */                                                      \
    E(PRIVACY_LEVEL_SHOW_FRIENDS) /* friends only */                                                   \
    E(PRIVACY_LEVEL_I3)           /* third level */                                                    \
    E(PRIVACY_LEVEL_I4)           /* fourth level */                                                   \
    E(PRIVACY_LEVEL_SHOWNONE)     /* nobody */

// Login state, from the raw status and whether the last user is the guest.
#define ZUVO_ENUM_ELOGIN_STATE(E)                                                                       \
    E(LOGIN_STATE_LOGGING_IN_AS_GUEST)                                                                 \
    E(LOGIN_STATE_LOGGING_IN_AS_USER)                                                                  \
    E(LOGIN_STATE_LOGGED_OUT_AS_GUEST)                                                                 \
    E(LOGIN_STATE_LOGGED_OUT_AS_USER)

// Kind of client update on offer.
#define ZUVO_ENUM_ECLIENT_VERSION_UPDATE(E)                                                             \
    E(CLIENT_VERSION_UPDATE_NO_UPDATE) /* no update is offered */                                      \
    E(CLIENT_VERSION_UPDATE_OPTIONAL)  /* the server offers an optional update */                      \
    E(CLIENT_VERSION_UPDATE_CRITICAL)  /* the server requires a critical update */                     \
    E(CLIENT_VERSION_UPDATE_SILENT)    /* the server orders a silent update */

// Authentication of a network in an operating-system profile.
#define ZUVO_ENUM_EAUTH_TYPE(E)                                                                         \
    E(AUTH_TYPE_OPEN) E(AUTH_TYPE_SHARED) E(AUTH_TYPE_WPA) E(AUTH_TYPE_WPAPSK) E(AUTH_TYPE_WPA2)        \
    E(AUTH_TYPE_WPA2PSK)

// Infrastructure or ad-hoc network in an operating-system profile.
#define ZUVO_ENUM_ENETWORK_TYPE(E)                                                                      \
    E(NETWORK_TYPE_NETWORK) /* infrastructure network */                                               \
    E(NETWORK_TYPE_AD_HOC)  /* ad-hoc network */

// Kind of a pending premium notification.
#define ZUVO_ENUM_EPREMIUM_NOTIFICATION(E)                                                              \
    E(PREMIUM_NOTIFICATION_PREMIUM_AVAIL)   /* a premium spot is available */                         \
    E(PREMIUM_NOTIFICATION_PREMIUM_CONFIRM) /* premium confirmation */

// Every enumeration above.
#define ZUVO_ENG_ENUMS(X)                                                                               \
    X(EERROR_CODE) X(EENC_TYPE) X(EAP_TYPE) X(EAP_TYPE_EXT) X(EAP_INFO) X(ECONNECTION_TYPE)             \
    X(EAP_CATEGORY) X(EAP_LOGIN_TYPE) X(EAP_COST) X(ECONNECTION_STATUS) X(ECONNECTION_MODE)             \
    X(ESTARTUP_MODE) X(EPRIVACY_LEVEL) X(ELOGIN_STATE) X(ECLIENT_VERSION_UPDATE) X(EAUTH_TYPE)          \
    X(ENETWORK_TYPE) X(EPREMIUM_NOTIFICATION)

// clang-format on

// The names of an enumeration's values, in number order.
template <typename E>
struct EnumNames;

#define ZUVO_ENG_ENUMERATOR(name) name,
#define ZUVO_ENG_ENUMERATOR_NAME(name) #name,
#define ZUVO_ENG_DECLARE_ENUM(E)                                                           \
    enum E : int32_t { ZUVO_ENUM_##E(ZUVO_ENG_ENUMERATOR) };                               \
    template <>                                                                            \
    struct EnumNames<E> {                                                                  \
        static constexpr const char* kNames[] = {ZUVO_ENUM_##E(ZUVO_ENG_ENUMERATOR_NAME)}; \
        static constexpr size_t kCount = sizeof(kNames) / sizeof(kNames[0]);               \
    };

ZUVO_ENG_ENUMS(ZUVO_ENG_DECLARE_ENUM)

// The name of a value, or null for a number that names no enumerator.
template <typename E>
constexpr const char* EnumName(E value) {
    auto n = static_cast<int64_t>(value);
    return n >= 0 && static_cast<size_t>(n) < EnumNames<E>::kCount ? EnumNames<E>::kNames[n] : nullptr;
}

}  // namespace zuvo::zuvoeng
