// CCMP replies come from the service's servers: the engine's header checks,
// then the payload as the password-retrieval and login responses read it.
// An accepted header's payload must lie inside the reply, and nothing is
// allocated for a length the bytes do not hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CCcmpLoginRes.h"
#include "CCcmpPassRetRes.h"
#include "CcmpEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    // The session and type the engine expects come first.
    const uint32_t session = NCcmpEnvelope::ReadU32(data);
    const uint16_t type = static_cast<uint16_t>(data[4] | data[5] << 8);
    const bool login = data[6] & 1;
    const unsigned char* reply = data + 7;
    const size_t length = size - 7;
    const int64_t payload = NCcmpEnvelope::CheckReply(reply, length, session, type);
    if (payload < 0) return 0;
    if (static_cast<size_t>(payload) + NCcmpEnvelope::HEADER_SIZE != length) std::abort();
    const unsigned char* bytes = reply + NCcmpEnvelope::HEADER_SIZE;
    if (login) {
        CCcmpLoginRes res;
        res.SetMsgId(type);
        if (res.DeSerialize(bytes, static_cast<unsigned>(payload), 8) && res.VerifyData())
            (void)(res.GetSessionID() + res.GetCNUID());
    } else {
        CCcmpPassRetRes res;
        res.SetMsgId(type);
        if (res.DeSerialize(bytes, static_cast<unsigned>(payload), 8) && res.VerifyData()) (void)res.IsValidUser();
    }
    return 0;
}
