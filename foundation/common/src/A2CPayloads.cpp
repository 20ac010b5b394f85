// The payload records of A2C requests.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "CA2CCreateProfile.h"
#include "CA2CDeleteProfile.h"
#include "CA2CDisclaimer.h"
#include "CA2CLoginReq.h"
#include "CA2CPassRetReq.h"
#include "CA2CSelAPConReq.h"
#include "NStrOpers.h"
#include "platform/Text.h"

namespace {

// The text's 8-bit form in a field of size bytes, cut after size, the rest
// zero: the same bytes the service's own login request puts there. A text
// with a character that has no 8-bit form leaves the field empty.
void FillCut(const WCHAR* text, unsigned size, char* field) {
    std::memset(field, 0, size);
    if (!text) return;
    // One byte per character: cutting the wide text cuts the narrow one.
    const size_t length = std::min<size_t>(zuvo::text::WLen(text), size);
    std::string narrow;
    if (zuvo::text::Narrow(std::u16string_view(text, length), narrow)) narrow.copy(field, narrow.size());
}

}  // namespace

CA2CLoginReq::CA2CLoginReq(const WCHAR* user, const WCHAR* password, bool loginFlag)
    : m_passwordEnd(0), m_loginFlag(loginFlag), m_number(0) {
    FillCut(user, USER_SIZE, m_user);
    FillCut(password, PASSWORD_SIZE, m_password);
}

CA2CLoginReq::CA2CLoginReq() : CA2CLoginReq(u"", u"", false) {}

CA2CLoginReq::CA2CLoginReq(const CA2CLoginReq& other) = default;
CA2CLoginReq& CA2CLoginReq::operator=(const CA2CLoginReq& other) = default;

CA2CPassRetReq::CA2CPassRetReq(const WCHAR* email) {
    std::memset(m_email, 0, sizeof m_email);
    NStrOpers::UnicodeToAnsi(email, EMAIL_SIZE, m_email);
}

CA2CPassRetReq::CA2CPassRetReq() : CA2CPassRetReq(u"") {}
CA2CPassRetReq::CA2CPassRetReq(const CA2CPassRetReq& other) = default;
CA2CPassRetReq& CA2CPassRetReq::operator=(const CA2CPassRetReq& other) = default;

CA2CSelAPConReq::CA2CSelAPConReq(const CMacAddr& bssid) : m_bssid(bssid) {}
CA2CSelAPConReq::CA2CSelAPConReq(const CA2CSelAPConReq& other) = default;
CA2CSelAPConReq& CA2CSelAPConReq::operator=(const CA2CSelAPConReq& other) = default;

CA2CDisclaimer::CA2CDisclaimer(const CMacAddr& bssid, int answer, bool disconnect)
    : m_bssid(bssid), m_answer(answer), m_disconnect(disconnect) {}
CA2CDisclaimer::CA2CDisclaimer(const CA2CDisclaimer& other) = default;
CA2CDisclaimer& CA2CDisclaimer::operator=(const CA2CDisclaimer& other) = default;

CA2CDeleteProfile::CA2CDeleteProfile(const std::vector<CSsid>& ssids) : m_ssids(ssids) {}
CA2CDeleteProfile::CA2CDeleteProfile(const CA2CDeleteProfile& other) = default;
CA2CDeleteProfile& CA2CDeleteProfile::operator=(const CA2CDeleteProfile& other) = default;
CA2CDeleteProfile::~CA2CDeleteProfile() = default;

CA2CCreateProfile::CA2CCreateProfile(const CSsid& ssid, const CEncKey& key, const EEncType& encType,
                                     const EAuthMode& authMode, const ERouterType& routerType)
    : m_ssid(ssid), m_key(key), m_encType(encType), m_authMode(authMode), m_routerType(routerType) {}
CA2CCreateProfile::CA2CCreateProfile(const CA2CCreateProfile& other) = default;
CA2CCreateProfile& CA2CCreateProfile::operator=(const CA2CCreateProfile& other) = default;
