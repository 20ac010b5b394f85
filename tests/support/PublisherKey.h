// The machine trusts a test's signing key as its publisher's: a software
// update's installer is checked against this key. For tests that link the
// machine's properties (Utils).
#pragma once

#include <string>

#include "CMachineProperty.h"
#include "NRegEntries.h"
#include "SigningKey.h"

namespace zuvo::test {

inline void TrustAsPublisher(const SigningKey& key) {
    const std::string pem = key.PublicPem();
    CMachineProperty(u"Publisher Key", true, std::u16string(pem.begin(), pem.end()).c_str(),
                     NRegEntries::APP_PROP_PATH);
}

}  // namespace zuvo::test
