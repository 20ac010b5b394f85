#include "NRegEntries.h"

#include <mutex>

namespace NRegEntries {

namespace {

struct SPropUserId {
    std::mutex lock;
    std::u16string key;  // under lock
};

SPropUserId& CurrentUserKey() {
    // Never destroyed: a control may read it while the process exits.
    static SPropUserId* current = new SPropUserId;
    return *current;
}

}  // namespace

std::u16string PropUserId() {
    SPropUserId& current = CurrentUserKey();
    std::lock_guard<std::mutex> hold(current.lock);
    return current.key;
}

void SetPropUserId(const WCHAR* key) {
    std::u16string value = key ? key : u"";
    if (value.size() >= MAX_PATH) value.resize(MAX_PATH - 1);
    SPropUserId& current = CurrentUserKey();
    std::lock_guard<std::mutex> hold(current.lock);
    current.key.swap(value);
}

const WCHAR* const APP_PROP_PATH = u"Software\\Telvora\\Zuvo";

const WCHAR* const PROP_CAMPAIGN_EXISTS = u"Campaign Update";
const WCHAR* const PROP_CAMPAIGN_ID = u"Campaign ID";
const WCHAR* const PROP_CHANNEL_ID = u"Channel ID";
const WCHAR* const PROP_KEYWORD_ID = u"Keyword ID";
const WCHAR* const PROP_CREATIVE_ID = u"Creative ID";
const WCHAR* const PROP_REF_URL = u"Referring URL";
const WCHAR* const PROP_LAND_PAGE_ID = u"Landing Page ID";
const WCHAR* const PROP_CLIENT_ID = u"Client ID";
const WCHAR* const PROP_DOWNLOAD_DATE = u"Download Date";
const WCHAR* const PROP_DIAG_MODE_VAL = u"Diag Mode";
const WCHAR* const PROP_SEEN_BY_VAL = u"SeenBy";
const WCHAR* const PROP_SHOW_FRIENDS_TO_VAL = u"ShowFriendsTo";
const WCHAR* const PROP_FORCE_REGISTRATION = u"ForceRegistration";
const WCHAR* const PROP_OPT_SORT_VAL = u"Optimizer Sort";
const WCHAR* const PROP_SPOT_REQ_VAL = u"Spot Req";
const WCHAR* const PROP_FIRST_CLIENT_ACTIVATION_DATE = u"First Client Activation Date";
const WCHAR* const PROP_DO_AUTO_MAP = u"Do AutoMap";
const WCHAR* const PROP_CREDIT_AUTO_MAP = u"Credit AutoMap";
const WCHAR* const PROP_DONT_SHOW_DISCLAIMER = u"ConfirmationNotRequired";
const WCHAR* const PROP_ALWAYS_CONNECT_TO_PREMIUM = u"ConnectToPremium";
const WCHAR* const PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME = u"ConnectToPremiumTime";
const WCHAR* const PROP_PENDING_VERSION = u"Pending Version";
const WCHAR* const PROP_DEF_DISPLAY_DISCLAIMER_VAL = u"DefDisplayDisclaimer";
const WCHAR* const PROP_DEF_OFFER_TOOLBAR_VAL = u"DefOfferToolbar";
const WCHAR* const PROP_DEF_DISPLAY_POPUPS_VAL = u"DefDisplayPopups";
const WCHAR* const PROP_TERMINATION_TIME = u"TerminationTime";
const WCHAR* const PROP_MAX_RECORDS_EXCEEDED_TIME = u"RecordsExceededTime";
const WCHAR* const PROP_MAX_RECORDS = u"MaxRecords";
const WCHAR* const PROP_DEBUG_STATISTICS = u"DebugStatistics";
const WCHAR* const PROP_CELLULAR_TX = u"CellularTx";
const WCHAR* const PROP_CELLULAR_RX = u"CellularRx";
const WCHAR* const PROP_STARTUP = u"Startup";

}  // namespace NRegEntries
