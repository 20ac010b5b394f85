#include "platform/ComWire.h"

#include <cstring>

#include "platform/Bstr.h"
#include "platform/VariantCodec.h"

namespace zuvo::com::wire {

namespace {

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool KnownKind(uint8_t k) { return k >= static_cast<uint8_t>(Kind::Hello) && k <= static_cast<uint8_t>(Kind::Refusal); }

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", digits of either case.
bool ParseGuidText(const char16_t* t, size_t n, GUID& g) {
    if (n != 38 || t[0] != u'{' || t[37] != u'}') return false;
    uint8_t bytes[16];
    size_t b = 0;
    for (size_t i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (t[i] != u'-') return false;
            ++i;
            continue;
        }
        int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
        if (hi < 0 || lo < 0 || b >= 16) return false;
        bytes[b++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    if (b != 16) return false;
    g.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
              static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    return true;
}

}  // namespace

ParseResult ParseFrame(const uint8_t* data, size_t size, Frame& frame, size_t& used) {
    if (size < 4) return ParseResult::NeedMore;
    uint32_t length = U32(data);
    if (length < kFixedAfterLength || length > kFixedAfterLength + kMaxPayload) return ParseResult::Bad;
    if (size >= 5 && !KnownKind(data[4])) return ParseResult::Bad;
    if (size - 4 < length) return ParseResult::NeedMore;
    frame.kind = static_cast<Kind>(data[4]);
    frame.call = U32(data + 5);
    frame.object = U32(data + 9);
    frame.value = static_cast<int32_t>(U32(data + 13));
    frame.payload = data + kHeaderBytes;
    frame.payloadSize = length - kFixedAfterLength;
    used = 4 + static_cast<size_t>(length);
    return ParseResult::Complete;
}

HRESULT AppendFrame(std::vector<uint8_t>& out, Kind kind, uint32_t call, uint32_t object, int32_t value,
                    const VARIANT* payload) {
    size_t start = out.size();
    PutU32(out, 0);
    out.push_back(static_cast<uint8_t>(kind));
    PutU32(out, call);
    PutU32(out, object);
    PutU32(out, static_cast<uint32_t>(value));
    if (payload) {
        HRESULT hr = EncodeVariant(*payload, out);
        if (FAILED(hr)) {
            out.resize(start);
            return hr;
        }
    }
    uint32_t length = static_cast<uint32_t>(out.size() - start - 4);
    for (int i = 0; i < 4; ++i) out[start + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    return S_OK;
}

HRESULT DecodePayload(const Frame& frame, VARIANT* out) {
    if (frame.payloadSize == 0) {
        VariantInit(out);
        return S_OK;
    }
    return DecodeVariant(frame.payload, frame.payloadSize, out);
}

bool InterfaceOf(const Frame& frame, IID& iid) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(DecodePayload(frame, &v))) return false;
    bool ok = v.vt == VT_BSTR && v.bstrVal && ParseGuidText(v.bstrVal, SysStringLen(v.bstrVal), iid);
    VariantClear(&v);
    return ok;
}

void AppendInterfaceFrame(std::vector<uint8_t>& out, Kind kind, uint32_t call, uint32_t object, REFIID iid) {
    OLECHAR text[39];
    StringFromGUID2(iid, text, 39);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    AppendFrame(out, kind, call, object, 0, &v);
    VariantClear(&v);
}

}  // namespace zuvo::com::wire
