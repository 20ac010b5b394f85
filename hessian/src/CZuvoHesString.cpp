#include "CZuvoHesString.h"

#include <cstring>
#include <new>

#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesWire.h"

namespace {

// A chunk's length is counted in UTF-16 units and travels in two bytes.
constexpr uint32_t kMaxChunkUnits = 0xFFFF;

// Units are encoded through this small block, so a long string reaches the
// output in a few appends.
constexpr uint32_t kEncodeBlock = 3 * 256;

bool IsSurrogate(WCHAR u) { return u >= 0xD800 && u <= 0xDFFF; }

// Encodes the units as UTF-8 (one to three bytes each).
int AppendUtf8(CZuvoOutput& output, const WCHAR* units, uint32_t count) {
    BYTE block[kEncodeBlock];
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const WCHAR u = units[i];
        if (IsSurrogate(u)) return ZUVO_HES_E_NOT_SUPPORTED;
        if (used + 3 > kEncodeBlock) {
            const int status = output.Append(block, used);
            if (status != ZUVO_HES_OK) return status;
            used = 0;
        }
        if (u < 0x80) {
            block[used++] = static_cast<BYTE>(u);
        } else if (u < 0x800) {
            block[used++] = static_cast<BYTE>(0xC0 | (u >> 6));
            block[used++] = static_cast<BYTE>(0x80 | (u & 0x3F));
        } else {
            block[used++] = static_cast<BYTE>(0xE0 | (u >> 12));
            block[used++] = static_cast<BYTE>(0x80 | ((u >> 6) & 0x3F));
            block[used++] = static_cast<BYTE>(0x80 | (u & 0x3F));
        }
    }
    return output.Append(block, used);
}

// Decodes one unit. The texts of malformed sequences carry no suffix.
int DecodeUnit(CZuvoHesReadContext& context, WCHAR& unit) {
    CZuvoHesCursor& cursor = context.GetCursor();
    const BYTE* lead = nullptr;
    if (cursor.Take(1, &lead) != ZUVO_HES_OK) {
        context.AddError("Failed to read string value", true);
        return ZUVO_HES_E_NO_DATA;
    }
    const BYTE b = *lead;
    if (b < 0x80) {
        unit = b;
        return ZUVO_HES_OK;
    }
    const BYTE* next = nullptr;
    if ((b & 0xE0) == 0xC0) {
        if (cursor.Take(1, &next) != ZUVO_HES_OK) {
            context.AddError("Corrupted utf8: Sequence terminated in the middle of a 2-byte char", false);
            return ZUVO_HES_E_FORMAT;
        }
        if ((next[0] & 0xC0) != 0x80) {
            context.AddError("Corrupted utf8: Format of second byte in a two-byte encoding is not 10zzzzzz", false);
            return ZUVO_HES_E_FORMAT;
        }
        unit = static_cast<WCHAR>(((b & 0x1F) << 6) | (next[0] & 0x3F));
        return ZUVO_HES_OK;
    }
    if ((b & 0xF0) == 0xE0) {
        if (cursor.Take(2, &next) != ZUVO_HES_OK) {
            context.AddError("Corrupted utf8: Sequence terminated in the middle of a 3-byte char", false);
            return ZUVO_HES_E_FORMAT;
        }
        if ((next[0] & 0xC0) != 0x80 || (next[1] & 0xC0) != 0x80) {
            context.AddError("Corrupted utf8: Format of second or third byte in a three-byte encoding is not 10zzzzzz",
                             false);
            return ZUVO_HES_E_FORMAT;
        }
        unit = static_cast<WCHAR>(((b & 0x0F) << 12) | ((next[0] & 0x3F) << 6) | (next[1] & 0x3F));
        return ZUVO_HES_OK;
    }
    if ((b & 0xF8) == 0xF0) {
        context.AddError("utf8: Unicode value greater than 0xFFFF not supported yet", false);
        return ZUVO_HES_E_FORMAT;
    }
    context.AddError("Corrupted utf8: Unsupported leading byte", false);
    return ZUVO_HES_E_FORMAT;
}

}  // namespace

CZuvoHesString::CZuvoHesString() { m_bNull = true; }

CZuvoHesString::~CZuvoHesString() { delete[] m_pUnits; }

void CZuvoHesString::Take(WCHAR* units, uint32_t count) {
    delete[] m_pUnits;
    m_pUnits = units;
    m_count = count;
}

int CZuvoHesString::SetNull(bool null) {
    if (null) Take(nullptr, 0);
    m_bNull = null;
    return ZUVO_HES_OK;
}

int CZuvoHesString::Set(const WCHAR* units, uint32_t count) {
    if (units == nullptr) return SetNull(true);
    WCHAR* copy = nullptr;
    if (count > 0) {
        copy = new (std::nothrow) WCHAR[count];
        if (copy == nullptr) return ZUVO_HES_E_NO_MEMORY;
        std::memcpy(copy, units, count * sizeof(WCHAR));
    }
    Take(copy, count);
    m_bNull = false;
    return ZUVO_HES_OK;
}

int CZuvoHesString::SetAnsi(const char* text, uint32_t length) {
    if (text == nullptr) return SetNull(true);
    WCHAR* units = nullptr;
    if (length > 0) {
        units = new (std::nothrow) WCHAR[length];
        if (units == nullptr) return ZUVO_HES_E_NO_MEMORY;
        for (uint32_t i = 0; i < length; ++i) units[i] = static_cast<BYTE>(text[i]);
    }
    Take(units, length);
    m_bNull = false;
    return ZUVO_HES_OK;
}

int CZuvoHesString::Write(CZuvoOutput& output) {
    if (m_bNull) return output.AppendByte('N');
    const uint32_t start = output.GetLength();
    const WCHAR* units = m_pUnits;
    uint32_t remaining = m_count;
    int status = ZUVO_HES_OK;
    do {
        const bool last = remaining <= kMaxChunkUnits;
        const uint32_t chunk = last ? remaining : kMaxChunkUnits;
        status = output.AppendByte(last ? 'S' : 's');
        if (status == ZUVO_HES_OK) status = output.AppendUInt16(static_cast<uint16_t>(chunk));
        if (status == ZUVO_HES_OK) status = AppendUtf8(output, units, chunk);
        units += chunk;
        remaining -= chunk;
    } while (status == ZUVO_HES_OK && remaining > 0);
    if (status != ZUVO_HES_OK) output.Truncate(start);
    return status;
}

int CZuvoHesString::Read(CZuvoHesReadContext& context) {
    CZuvoHesCursor& cursor = context.GetCursor();
    const BYTE* p = nullptr;
    int status = zuvo_hes_wire::TakeOrFail(context, 1, &p, "Failed to read string value");
    if (status != ZUVO_HES_OK) return status;
    BYTE tag = *p;
    if (tag == 'N') return SetNull(true);
    if (tag != 'S' && tag != 's') {
        context.AddError("Expected string ('S', 's' or 'N') but got something else", true);
        return ZUVO_HES_E_FORMAT;
    }
    WCHAR* units = nullptr;
    uint64_t count = 0;
    uint64_t capacity = 0;
    for (;;) {
        status = zuvo_hes_wire::TakeOrFail(context, 2, &p, "Failed to read length of string value");
        if (status != ZUVO_HES_OK) break;
        const uint32_t chunk = zuvo_hes_wire::ReadUInt16(p);
        // Each unit takes at least one byte: never hold room for more units
        // than the bytes left could give.
        const uint32_t room = chunk < cursor.GetRemaining() ? chunk : cursor.GetRemaining();
        if (count + room > capacity) {
            const uint64_t grown = count + room;
            WCHAR* bigger = grown <= UINT32_MAX ? new (std::nothrow) WCHAR[grown] : nullptr;
            if (bigger == nullptr) {
                context.AddError("Failed to allocate data for decoding string", false);
                status = ZUVO_HES_E_NO_MEMORY;
                break;
            }
            if (count > 0) std::memcpy(bigger, units, count * sizeof(WCHAR));
            delete[] units;
            units = bigger;
            capacity = grown;
        }
        for (uint32_t i = 0; i < chunk && status == ZUVO_HES_OK; ++i) {
            // A unit beyond the room means the data ended: DecodeUnit fails first.
            WCHAR unit = 0;
            status = DecodeUnit(context, unit);
            if (status == ZUVO_HES_OK) units[count++] = unit;
        }
        if (status != ZUVO_HES_OK) break;
        if (tag == 'S') {
            Take(units, static_cast<uint32_t>(count));
            m_bNull = false;
            return ZUVO_HES_OK;
        }
        status = zuvo_hes_wire::TakeOrFail(context, 1, &p, "Failed to read string value");
        if (status != ZUVO_HES_OK) break;
        tag = *p;
        if (tag != 'S' && tag != 's') {
            context.AddError("Expected next block of string data, but got something else", true);
            status = ZUVO_HES_E_FORMAT;
            break;
        }
    }
    delete[] units;
    return status;
}
