// Filling helpers shared by the connect and register requests.
#pragma once

#include <cstring>

#include "ZuvoHesStatus.h"
#include "zuvo/cl/OsInfo.h"

namespace zuvo_protocol::fill {

// A NUL-terminated 8-bit text as a present string, one unit per byte; a
// null pointer counts as the empty text.
inline bool SetPresentAnsi(CZuvoHesString& value, const char* text) {
    const char* bytes = text != nullptr ? text : "";
    return value.SetAnsi(bytes, static_cast<uint32_t>(std::strlen(bytes))) == ZUVO_HES_OK;
}

// A present empty string (not null).
inline bool SetPresentEmpty(CZuvoHesString& value) { return value.Set(u"", 0) == ZUVO_HES_OK; }

// The operating-system record, member by member in the order of the arguments.
inline bool SetOsInfo(zuvo::cl::OsInfo& info, int osMaj, int osMin, int osSp, int osBuild, int osRev, int language,
                      const char* osEdit) {
    info.osMaj.Set(osMaj);
    info.osMin.Set(osMin);
    info.osSp.Set(osSp);
    info.osBuild.Set(osBuild);
    info.osRev.Set(osRev);
    info.language.Set(language);
    return SetPresentAnsi(info.osEdit, osEdit);
}

}  // namespace zuvo_protocol::fill
