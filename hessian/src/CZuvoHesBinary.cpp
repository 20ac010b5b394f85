#include "CZuvoHesBinary.h"

#include <cstring>
#include <new>

#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesWire.h"

namespace {

// A chunk's byte count travels in two bytes.
constexpr uint32_t kMaxChunkBytes = 0xFFFF;
// Received chunks are gathered in a buffer that grows by this many bytes.
constexpr uint64_t kGatherStep = 512;

}  // namespace

CZuvoHesBinary::CZuvoHesBinary() { m_bNull = true; }

CZuvoHesBinary::~CZuvoHesBinary() { delete[] m_pBytes; }

void CZuvoHesBinary::Take(BYTE* bytes, uint32_t count) {
    delete[] m_pBytes;
    m_pBytes = bytes;
    m_count = count;
}

int CZuvoHesBinary::SetNull(bool null) {
    if (null) Take(nullptr, 0);
    m_bNull = null;
    return ZUVO_HES_OK;
}

int CZuvoHesBinary::Set(const void* bytes, uint32_t count) {
    if (bytes == nullptr) return SetNull(true);
    BYTE* copy = nullptr;
    if (count > 0) {
        copy = new (std::nothrow) BYTE[count];
        if (copy == nullptr) return ZUVO_HES_E_NO_MEMORY;
        std::memcpy(copy, bytes, count);
    }
    Take(copy, count);
    m_bNull = false;
    return ZUVO_HES_OK;
}

int CZuvoHesBinary::Write(CZuvoOutput& output) {
    if (m_bNull) return output.AppendByte('N');
    const uint32_t start = output.GetLength();
    const BYTE* bytes = m_pBytes;
    uint32_t remaining = m_count;
    int status = ZUVO_HES_OK;
    do {
        const bool last = remaining <= kMaxChunkBytes;
        const uint32_t chunk = last ? remaining : kMaxChunkBytes;
        status = output.AppendByte(last ? 'B' : 'b');
        if (status == ZUVO_HES_OK) status = output.AppendUInt16(static_cast<uint16_t>(chunk));
        if (status == ZUVO_HES_OK) status = output.Append(bytes, chunk);
        bytes += chunk;
        remaining -= chunk;
    } while (status == ZUVO_HES_OK && remaining > 0);
    if (status != ZUVO_HES_OK) output.Truncate(start);
    return status;
}

int CZuvoHesBinary::Read(CZuvoHesReadContext& context) {
    const BYTE* p = nullptr;
    int status = zuvo_hes_wire::TakeOrFail(context, 1, &p, "Failed to read binary value");
    if (status != ZUVO_HES_OK) return status;
    BYTE tag = *p;
    if (tag == 'N') return SetNull(true);
    if (tag != 'B' && tag != 'b') {
        context.AddError("Expected binary ('B', 'b' or 'N') but got something else", true);
        return ZUVO_HES_E_FORMAT;
    }
    BYTE* gathered = nullptr;
    uint64_t count = 0;
    uint64_t capacity = 0;
    for (;;) {
        status = zuvo_hes_wire::TakeOrFail(context, 2, &p, "Failed to read length of binary value");
        if (status != ZUVO_HES_OK) break;
        const uint32_t chunk = zuvo_hes_wire::ReadUInt16(p);
        // The chunk is taken before anything is allocated for it.
        status = zuvo_hes_wire::TakeOrFail(context, chunk, &p, "Failed to read binary value");
        if (status != ZUVO_HES_OK) break;
        if (count + chunk > capacity) {
            const uint64_t grown = (count + chunk + kGatherStep - 1) / kGatherStep * kGatherStep;
            BYTE* bigger = grown <= UINT32_MAX ? new (std::nothrow) BYTE[grown] : nullptr;
            if (bigger == nullptr) {
                context.AddError("Internal error: failed to store binary data", true);
                status = ZUVO_HES_E_NO_MEMORY;
                break;
            }
            if (count > 0) std::memcpy(bigger, gathered, count);
            delete[] gathered;
            gathered = bigger;
            capacity = grown;
        }
        if (chunk > 0) std::memcpy(gathered + count, p, chunk);
        count += chunk;
        if (tag == 'B') {
            Take(gathered, static_cast<uint32_t>(count));
            m_bNull = false;
            return ZUVO_HES_OK;
        }
        status = zuvo_hes_wire::TakeOrFail(context, 1, &p, "Failed to read binary value");
        if (status != ZUVO_HES_OK) break;
        tag = *p;
        if (tag != 'B' && tag != 'b') {
            context.AddError("Expected next block of binary data, but got something else", true);
            status = ZUVO_HES_E_FORMAT;
            break;
        }
    }
    delete[] gathered;
    return status;
}
