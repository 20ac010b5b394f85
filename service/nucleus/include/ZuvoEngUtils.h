// The functions the engine core's operations share: the caller check,
// posting to the engine, the network key a client supplies for a
// connection, and the public record of an access point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NucleusApi.h"
#include "zuvoeng/ZuvoEngEnums.h"

struct SAPInfo;
class CC2AMsg;
enum EA2CMsgType : uint16_t;
enum ECoreMsgType : uint16_t;

namespace zuvo::zuvoeng {

class CApInfo;
class CApInfoExt;
class CTechWinApReport;
class CTechWinReport;

namespace utils {

// The check of every operation, first rule that applies: the engine not
// started -> ERROR_CODE_NOT_INIT; checkOutput and no output ->
// ERROR_CODE_INVALID_INPUT; otherwise the session table's check of the key
// for the current caller (CClientSessions::CheckSession).
NUCLEUS_API EERROR_CODE CheckInput(bool engineStarted, const std::string& sessionKey, bool checkOutput,
                                   const void* output, bool internalOnly);

// Posts an application request with its payload to the engine's GUI Core
// API thread; false when no message could be made (the caller keeps the
// payload). Never waits.
NUCLEUS_API bool NotifyCore(EA2CMsgType type, void* payload);
// Posts a core message to the ConnectionMgr thread (toConnectionMgr) or the
// client manager. Always true.
NUCLEUS_API bool NotifyCore(ECoreMsgType type, uint16_t status, void* param, bool toConnectionMgr);

// Whether a key a client supplied to connect to ap is acceptable; stores it
// as the access point's pass key where the access point is secured. A
// secured access point whose network has no profile needs a key.
NUCLEUS_API bool CheckEncKey(SAPInfo* ap, const std::u16string& key);

// Fills the public record of ap (not int_key or error_code); false, writing
// nothing, when either pointer is null. The stored pass key goes into the
// record only with withEncKey: only the product's own programs see keys.
NUCLEUS_API bool CreateApInfo(const SAPInfo* ap, CApInfo* out, bool withEncKey = false);

// Fills the extended record of ap for the product's own programs (not
// enc_key, int_key or error_code): the store's classes mapped to the
// interface's, the low 32 bits of the server id. False, writing nothing,
// when either pointer is null. The caller holds CAPInfoMapLocker.
NUCLEUS_API bool CreateApInfoExt(const SAPInfo* ap, CApInfoExt* out);

// Fills one access-point row of the technician window's report: the
// store's classes as plain numbers. False, writing nothing, when either
// pointer is null. The caller holds CAPInfoMapLocker.
NUCLEUS_API bool CreateTechWinApReport(const SAPInfo* ap, CTechWinApReport* out);

// Turns the technician window's report messages into one report and adds
// the general section from the engine's current state. Takes the messages
// over: every one is deleted, null entries are skipped, and each
// access-point list message lists the whole knowledge base as it is now.
// Always true.
NUCLEUS_API bool CreateTechWinReport(std::vector<CC2AMsg*> messages, CTechWinReport* out);

}  // namespace utils
}  // namespace zuvo::zuvoeng
