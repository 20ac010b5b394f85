// Helpers for tests of the typed Hessian codec: records with a member of
// every kind (their Java twins live in tests/fixtures/hessian/zuvo/cl),
// builders of Hessian 1.0 bytes for hand-made replies, and short forms of
// writing and reading one value.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "CZuvoHesArray.h"
#include "CZuvoHesBool.h"
#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesStatus.h"
#include "zuvo/cl/Header.h"
#include "zuvo/cl/Response.h"

namespace zuvo::test {

// "zuvo.cl.Probe": one member of every kind.
class Probe : public zuvo::cl::Record {
public:
    static constexpr CZuvoHesName sm_className{"Probe"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override {
        const std::pair<CZuvoHesName, CZuvoHesObject*> members[] = {
            {"flag", &flag}, {"i8", &i8},     {"u8", &u8},       {"i16", &i16},       {"u16", &u16},
            {"i32", &i32},   {"u32", &u32},   {"i64", &i64},     {"u64", &u64},       {"dbl", &dbl},
            {"date", &date}, {"text", &text}, {"bytes", &bytes}, {"header", &header}, {"headers", &headers}};
        for (const auto& [name, member] : members) {
            const int status = AddMember(name, member);
            if (status != ZUVO_HES_OK) return status;
        }
        return ZUVO_HES_OK;
    }

    CZuvoHesBool flag;
    CZuvoHesInt8 i8;
    CZuvoHesUInt8 u8;
    CZuvoHesInt16 i16;
    CZuvoHesUInt16 u16;
    CZuvoHesInt32 i32;
    CZuvoHesUInt32 u32;
    CZuvoHesInt64 i64;
    CZuvoHesUInt64 u64;
    CZuvoHesDouble dbl;
    CZuvoHesDate date;
    CZuvoHesString text;
    CZuvoHesBinary bytes;
    zuvo::cl::Header header;
    CZuvoHesArray<zuvo::cl::Header> headers;
};

// "zuvo.cl.ResProbe" as the client knows it: the peer's reply carries many
// more members, which the reader must skip.
class ResProbe : public zuvo::cl::Response {
public:
    static constexpr CZuvoHesName sm_className{"ResProbe"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override {
        int status = Response::RegisterMembers();
        if (status == ZUVO_HES_OK) status = AddMember("tail", &tail);
        return status;
    }

    CZuvoHesString tail;
};

// Hessian 1.0 bytes, built by hand.
namespace hes {

inline std::string U16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string U32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string U64(uint64_t v) { return U32(static_cast<uint32_t>(v >> 32)) + U32(static_cast<uint32_t>(v)); }
// The tag byte, then the body. Built by appending: for "x" + std::string,
// GCC 12 at -O3 reports a false -Wrestrict inside the standard library.
inline std::string Tagged(char tag, const std::string& body) {
    std::string out(1, tag);
    out += body;
    return out;
}
inline std::string Int(int32_t v) { return Tagged('I', U32(static_cast<uint32_t>(v))); }
inline std::string Long(int64_t v) { return 'L' + U64(static_cast<uint64_t>(v)); }
// An ASCII (or already UTF-8) text of as many units as bytes.
inline std::string Str(const std::string& s) { return Tagged('S', U16(static_cast<uint32_t>(s.size()))) + s; }
inline std::string Type(const std::string& name) { return Tagged('t', U16(static_cast<uint32_t>(name.size()))) + name; }
// A map of the type with the members in the order given.
inline std::string Map(const std::string& type, std::initializer_list<std::pair<std::string, std::string>> members) {
    std::string out = Tagged('M', Type(type));
    for (const auto& [name, value] : members) out += Str(name) + value;
    return out + "z";
}
// A typed list of the items.
inline std::string List(const std::string& type, std::initializer_list<std::string> items) {
    std::string out = Tagged('V', Type(type));
    out += 'l';
    out += U32(static_cast<uint32_t>(items.size()));
    for (const std::string& item : items) out += item;
    return out + "z";
}
inline std::string Header(int32_t cnc, int32_t cnu, int64_t cnr, int32_t session, int32_t os) {
    return Map("zuvo.cl.Header",
               {{"cnc", Int(cnc)}, {"cnu", Int(cnu)}, {"cnr", Long(cnr)}, {"session", Int(session)}, {"os", Int(os)}});
}
inline std::string Reply(const std::string& value) { return std::string("r\x01\x00", 3) + value + "z"; }
// The typed call of the method with its one argument, as the messages write it.
inline std::string Call(const std::string& method, const std::string& argument) {
    return std::string("c\x00\x01m", 4) + U16(static_cast<uint32_t>(method.size())) + method + argument + "z";
}
inline std::string Bin(const std::string& bytes) {
    return Tagged('B', U16(static_cast<uint32_t>(bytes.size()))) + bytes;
}
inline std::string Dbl(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return Tagged('D', U64(bits));
}
inline const std::string kNull = "N";

}  // namespace hes

inline std::string Bytes(const CZuvoOutput& output) {
    return output.GetLength() == 0 ? std::string()
                                   : std::string(reinterpret_cast<const char*>(output.GetData()), output.GetLength());
}

// The value's encoding, or "status <n>" when writing fails.
inline std::string Written(CZuvoHesObject& value) {
    CZuvoOutput output;
    const int status = value.Write(output);
    return status == ZUVO_HES_OK ? Bytes(output) : "status " + std::to_string(status);
}

struct ReadResult {
    int status;
    std::string text;   // the diagnostic text
    uint32_t position;  // where the cursor stopped
};

inline ReadResult ReadFrom(CZuvoHesObject& value, const std::string& bytes) {
    CZuvoHesReadContext context(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    const int status = value.Read(context);
    return {status, context.GetErrorText(), context.GetCursor().GetPosition()};
}

inline std::u16string Units(const CZuvoHesString& s) {
    return s.GetCount() == 0 ? std::u16string() : std::u16string(s.GetData(), s.GetCount());
}

inline std::string Octets(const CZuvoHesBinary& b) {
    return b.GetCount() == 0 ? std::string() : std::string(reinterpret_cast<const char*>(b.GetData()), b.GetCount());
}

}  // namespace zuvo::test
