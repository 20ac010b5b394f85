// Copies of the server's record of an access point into the record's
// working parts, and the dotted-address parser they use.
#pragma once

#include "CIPAddr.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

struct SAPInfo;

namespace RecordStoreUtils {
// CNR id, accessibility, DNS, service type, category, pay type and login
// type into the topology part (traced).
RECORDSTORE_API void SetTopologyFromApData(SAPInfo& record);
// Connected users, external and client addresses and system quality; an
// address text that does not parse gives 0.0.0.0.
RECORDSTORE_API void SetConnectivityParamsFromApData(SAPInfo& record);
// Latitude, longitude and mapping type.
RECORDSTORE_API void SetLocationParamsFromApData(SAPInfo& record);
// Parses a dotted IPv4 text: four leading decimal numbers (each as the C
// library's integer reading takes it, cut to its low 8 bits) separated by
// '.'; text after the fourth number is ignored. out is written only on
// success; a null text or fewer than three '.' give false.
RECORDSTORE_API bool FromWideStringToIpAddr(const WCHAR* text, CIPAddr& out);
}  // namespace RecordStoreUtils
