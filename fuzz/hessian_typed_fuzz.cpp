// Typed replies of any shape: the typed reader must fail cleanly (a status,
// nothing leaked, bounded nesting) on whatever a server sends, and what it
// accepted must write again.
#include <cstddef>
#include <cstdint>

#include <vector>

#include "CCCMPTopology.h"
#include "CCMPClientBehavior.h"
#include "CCMPConnect.h"
#include "CCMPRegister.h"
#include "CMacAddr.h"
#include "CZuvoHesArray.h"
#include "CZuvoHesBool.h"
#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesTypedCall.h"
#include "zuvo/cl/Header.h"
#include "zuvo/cl/Response.h"

namespace {

// A reply record with a member of every kind, nested records and an array.
class Everything : public zuvo::cl::Response {
public:
    static constexpr CZuvoHesName sm_className{"Everything"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override {
        int status = Response::RegisterMembers();
        const struct {
            CZuvoHesName name;
            CZuvoHesObject* member;
        } members[] = {{"flag", &flag},   {"i8", &i8},     {"u16", &u16},    {"i32", &i32},
                       {"u64", &u64},     {"dbl", &dbl},   {"date", &date},  {"text", &text},
                       {"bytes", &bytes}, {"list", &list}, {"self", &nested}};
        for (const auto& m : members)
            if (status == ZUVO_HES_OK) status = AddMember(m.name, m.member);
        return status;
    }

    CZuvoHesBool flag;
    CZuvoHesInt8 i8;
    CZuvoHesUInt16 u16;
    CZuvoHesInt32 i32;
    CZuvoHesUInt64 u64;
    CZuvoHesDouble dbl;
    CZuvoHesDate date;
    CZuvoHesString text;
    CZuvoHesBinary bytes;
    CZuvoHesArray<zuvo::cl::Header> list;
    zuvo::cl::Response nested;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const uint32_t n = static_cast<uint32_t>(size);
    // As a whole reply, the way the messages read one.
    {
        Everything record;
        CZuvoHesReadContext context(data, n);
        if (ReadTypedReply(record, context) == ZUVO_HES_OK) {
            CZuvoOutput output;
            record.Write(output);
        }
    }
    // As a bare value, so that the fuzzer needs no reply header to reach it.
    {
        Everything record;
        CZuvoHesReadContext context(data, n);
        record.Read(context);
    }
    // Through each message of the family, and its getters over whatever
    // the read left (the engine only reads after a good read; the getters
    // must hold either way).
    const char* bytes = reinterpret_cast<const char*>(data);
    {
        zuvo_protocol::CCMPRegister message;
        message.ReadResponse(bytes, n);
    }
    {
        zuvo_protocol::CCMPClientBehavior message;
        message.ReadResponse(bytes, n);
        int status = 0;
        std::u16string text;
        message.IsResponseOk(status, text);
    }
    {
        zuvo_protocol::CCMPConnect message;
        message.ReadResponse(bytes, n);
        std::vector<zuvo_data_layer::SVerifiedSiteItem> sites;
        message.GetVerificationData(sites);
        zuvo_data_layer::SVerUpdateParams update;
        message.GetClientSwUpdateData(update);
        bool force = false;
        std::u16string url;
        message.GetSpotURLData(force, url);
    }
    {
        zuvo_protocol::CCCMPTopology message;
        message.ReadResponse(bytes, n);
        std::vector<zuvo_protocol::resultFileStruct> files;
        message.GetResultFiles(files);
        message.GetNumOfApsElements();
        while (message.GetNextElement()) {
            uint64_t cnr = 0;
            CMacAddr bssid;
            int quality = 0;
            message.GetElementScanInfo(cnr, bssid, quality);
            std::u16string a, b, c, d;
            message.GetElementAddress(a, b, c, d);
            message.GetElementGeneralInfoRes(a, b, c);
        }
    }
    return 0;
}
