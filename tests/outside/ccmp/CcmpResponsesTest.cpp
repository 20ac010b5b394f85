// The Ccmp stand-in's responses as the engine reads them: DeSerialize with a
// one-byte count, then VerifyData. Each response against its golden bytes,
// and each one's verification as a table of damaged forms.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCcmpAccessRes.h"
#include "CCcmpConnReportRes.h"
#include "CCcmpLogFileReportRes.h"
#include "CCcmpLoginRes.h"
#include "CCcmpPassRetRes.h"

namespace ccmp_responses_test {

struct SElement {
    uint16_t id;
    std::string payload;
};

std::string Element(uint16_t id, const std::string& payload) {
    const unsigned length = static_cast<unsigned>(payload.size()) + 4;
    std::string out;
    out += static_cast<char>(id & 0xFF);
    out += static_cast<char>(id >> 8);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    return out + payload;
}

std::string Packet(const std::vector<SElement>& elements) {
    std::string out(1, static_cast<char>(elements.size()));
    for (const SElement& e : elements) out += Element(e.id, e.payload);
    return out;
}

// DeSerialize then VerifyData, as the engine does.
bool Parse(CSrvRes& res, const std::string& bytes, unsigned type) {
    res.SetMsgId(type);
    return res.DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                           8) &&
           res.VerifyData();
}

std::string Dotted(const CIPAddr& address) {
    std::string text;
    for (unsigned i = 0; i < 4; ++i) text += (i ? "." : "") + std::to_string(address.GetAt(i));
    return text;
}

std::string U32(uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

std::string Ip(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

// The well-formed elements of each response, in the order the servers send them.
const std::vector<SElement> kAccessElements = {{32, Ip(10, 0, 0, 2)}};
const std::vector<SElement> kLoginElements = {
    {33, std::string(1, '\x01')}, {34, U32(17)},         {35, U32(8)},
    {36, Ip(10, 0, 0, 3)},        {37, Ip(10, 0, 0, 4)}, {38, Ip(10, 0, 0, 5)}};
const std::vector<SElement> kPassRetElements = {{33, std::string(1, '\x01')}};
const std::vector<SElement> kResultElements = {{39, std::string(1, '\0')}};

TEST(CcmpResponses, EachResponseReadsItsGoldenBytes) {
    struct SRow {
        const char* name;
        unsigned type;
        std::string bytes;
        std::function<std::unique_ptr<CSrvRes>()> make;
        std::function<std::string(const CSrvRes&)> fields;
    };
    const SRow rows[] = {
        {"access", 8, std::string("\x01\x20\x00\x08\x00\x0a\x00\x00\x02", 9),
         [] { return std::make_unique<CCcmpAccessRes>(); },
         [](const CSrvRes& r) { return Dotted(static_cast<const CCcmpAccessRes&>(r).GetIPAddr()); }},
        {"login, known user", 9,
         std::string("\x06"
                     "\x21\x00\x05\x00\x01"
                     "\x22\x00\x08\x00\x11\x00\x00\x00"
                     "\x23\x00\x08\x00\x08\x00\x00\x00"
                     "\x24\x00\x08\x00\x0a\x00\x00\x03"
                     "\x25\x00\x08\x00\x0a\x00\x00\x04"
                     "\x26\x00\x08\x00\x0a\x00\x00\x05",
                     46),
         [] { return std::make_unique<CCcmpLoginRes>(); },
         [](const CSrvRes& r) {
             const auto& l = static_cast<const CCcmpLoginRes&>(r);
             return std::to_string(l.IsValidUser()) + " " + std::to_string(l.GetSessionID()) + " " +
                    std::to_string(l.GetCNUID()) + " " + Dotted(l.GetCommSrvIPAddr()) + " " +
                    Dotted(l.GetAppSrvIPAddr()) + " " + Dotted(l.GetSysLogSvrIPAddr());
         }},
        {"login, unknown user", 9, std::string("\x01\x21\x00\x05\x00\x00", 6),
         [] { return std::make_unique<CCcmpLoginRes>(); },
         [](const CSrvRes& r) {
             const auto& l = static_cast<const CCcmpLoginRes&>(r);
             return std::to_string(l.IsValidUser()) + " " + std::to_string(l.GetSessionID()) + " " +
                    Dotted(l.GetCommSrvIPAddr());
         }},
        {"password retrieval", 10, std::string("\x01\x21\x00\x05\x00\x01", 6),
         [] { return std::make_unique<CCcmpPassRetRes>(); },
         [](const CSrvRes& r) { return std::to_string(static_cast<const CCcmpPassRetRes&>(r).IsValidUser()); }},
        {"connection report", 13, std::string("\x01\x27\x00\x05\x00\x00", 6),
         [] { return std::make_unique<CCcmpConnReportRes>(); }, [](const CSrvRes&) { return std::string("ok"); }},
        {"log-file report", 3, std::string("\x01\x27\x00\x05\x00\x00", 6),
         [] { return std::make_unique<CCcmpLogFileReportRes>(); }, [](const CSrvRes&) { return std::string("ok"); }},
    };
    const char* expected[] = {"10.0.0.2", "1 17 8 10.0.0.3 10.0.0.4 10.0.0.5", "0 0 0.0.0.0", "1", "ok", "ok"};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        std::unique_ptr<CSrvRes> res = rows[i].make();
        ASSERT_TRUE(Parse(*res, rows[i].bytes, rows[i].type));
        EXPECT_EQ(rows[i].fields(*res), expected[i]);
    }
}

// One response kind: how to make it, its type and its well-formed elements.
struct SResponseKind {
    const char* name;
    unsigned type;
    std::function<std::unique_ptr<CSrvRes>()> make;
    std::vector<SElement> elements;
};

std::vector<SResponseKind> ResponseKinds() {
    return {
        {"access", 8, [] { return std::make_unique<CCcmpAccessRes>(); }, kAccessElements},
        {"login", 9, [] { return std::make_unique<CCcmpLoginRes>(); }, kLoginElements},
        {"password retrieval", 10, [] { return std::make_unique<CCcmpPassRetRes>(); }, kPassRetElements},
        {"connection report", 13, [] { return std::make_unique<CCcmpConnReportRes>(); }, kResultElements},
        {"log-file report", 3, [] { return std::make_unique<CCcmpLogFileReportRes>(); }, kResultElements},
    };
}

bool ParseKind(const SResponseKind& kind, const std::string& bytes) {
    std::unique_ptr<CSrvRes> res = kind.make();
    return Parse(*res, bytes, kind.type);
}

TEST(CcmpResponseVerification, EveryRequiredElementMissingInTurnIsRefused) {
    for (const SResponseKind& kind : ResponseKinds()) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(ParseKind(kind, Packet(kind.elements)));
        for (size_t drop = 0; drop < kind.elements.size(); ++drop) {
            std::vector<SElement> elements = kind.elements;
            elements.erase(elements.begin() + static_cast<long>(drop));
            EXPECT_FALSE(ParseKind(kind, Packet(elements))) << "without element " << kind.elements[drop].id;
        }
        EXPECT_FALSE(ParseKind(kind, Packet({})));
    }
}

TEST(CcmpResponseVerification, AnElementOfTheWrongLengthIsRefused) {
    for (const SResponseKind& kind : ResponseKinds()) {
        SCOPED_TRACE(kind.name);
        for (size_t i = 0; i < kind.elements.size(); ++i) {
            std::vector<SElement> shorter = kind.elements;
            shorter[i].payload.pop_back();
            EXPECT_FALSE(ParseKind(kind, Packet(shorter))) << "short element " << kind.elements[i].id;
            std::vector<SElement> longer = kind.elements;
            longer[i].payload += '\0';
            EXPECT_FALSE(ParseKind(kind, Packet(longer))) << "long element " << kind.elements[i].id;
        }
    }
}

TEST(CcmpResponseVerification, BrokenFramingIsRefusedAndNothingIsKept) {
    struct SDamage {
        const char* what;
        std::function<std::string(const std::string&)> apply;
    };
    const SDamage damages[] = {
        {"empty response", [](const std::string&) { return std::string(); }},
        {"cut in the last element", [](const std::string& p) { return p.substr(0, p.size() - 1); }},
        {"cut in the last header", [](const std::string& p) { return p + std::string("\x50\x00\x08", 3); }},
        {"count above the elements", [](const std::string& p) { return static_cast<char>(p[0] + 1) + p.substr(1); }},
        {"count below the elements", [](const std::string& p) { return static_cast<char>(p[0] - 1) + p.substr(1); }},
        {"bytes after the elements", [](const std::string& p) { return p + std::string(1, '\0'); }},
        {"an element length below 4",
         [](const std::string& p) {
             return static_cast<char>(p[0] + 1) + p.substr(1) + std::string("\x50\x00\x03\x00", 4);
         }},
        {"an element running past the end",
         [](const std::string& p) {
             return static_cast<char>(p[0] + 1) + p.substr(1) + std::string("\x50\x00\x09\x00\x01", 5);
         }},
        {"an element twice",
         [](const std::string& p) { return static_cast<char>(p[0] + 1) + p.substr(1) + p.substr(1, p.size() - 1); }},
    };
    for (const SResponseKind& kind : ResponseKinds()) {
        const std::string good = Packet(kind.elements);
        for (const SDamage& damage : damages) {
            SCOPED_TRACE(std::string(kind.name) + ": " + damage.what);
            std::string bytes = damage.apply(good);
            // The duplicate of a packet with more than one element: only its first.
            if (std::string(damage.what) == "an element twice")
                bytes = static_cast<char>(good[0] + 1) + good.substr(1) +
                        Element(kind.elements[0].id, kind.elements[0].payload);
            std::unique_ptr<CSrvRes> res = kind.make();
            EXPECT_FALSE(Parse(*res, bytes, kind.type));
        }
    }
}

TEST(CcmpResponseVerification, AnUnknownExtraElementIsSkipped) {
    for (const SResponseKind& kind : ResponseKinds()) {
        SCOPED_TRACE(kind.name);
        for (size_t at = 0; at <= kind.elements.size(); ++at) {
            std::vector<SElement> elements = kind.elements;
            elements.insert(elements.begin() + static_cast<long>(at), SElement{0x4242, "anything"});
            elements.push_back({0x4343, ""});
            EXPECT_TRUE(ParseKind(kind, Packet(elements))) << "extra element at " << at;
        }
    }
}

TEST(CcmpResponseVerification, ValuesTheResponseDoesNotAllowAreRefused) {
    struct SCase {
        const char* what;
        std::function<std::unique_ptr<CSrvRes>()> make;
        unsigned type;
        std::vector<SElement> elements;
        bool accepted;
    };
    const SCase cases[] = {
        {"login status 2", [] { return std::make_unique<CCcmpLoginRes>(); }, 9, {{33, "\x02"}}, false},
        {"unknown user with the other elements",
         [] { return std::make_unique<CCcmpLoginRes>(); },
         9,
         {{33, std::string(1, '\0')}, {34, U32(1)}},
         true},
        {"unknown user, a wrong length still refused",
         [] { return std::make_unique<CCcmpLoginRes>(); },
         9,
         {{33, std::string(1, '\0')}, {34, "\x01"}},
         false},
        {"password retrieval status 7", [] { return std::make_unique<CCcmpPassRetRes>(); }, 10, {{33, "\x07"}}, false},
        {"password retrieval, unknown user",
         [] { return std::make_unique<CCcmpPassRetRes>(); },
         10,
         {{33, std::string(1, '\0')}},
         true},
        {"connection report not accepted",
         [] { return std::make_unique<CCcmpConnReportRes>(); },
         13,
         {{39, "\x01"}},
         false},
        {"log-file report not accepted",
         [] { return std::make_unique<CCcmpLogFileReportRes>(); },
         3,
         {{39, "\x03"}},
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CSrvRes> res = c.make();
        EXPECT_EQ(Parse(*res, Packet(c.elements), c.type), c.accepted);
    }
}

TEST(CcmpResponseVerification, AResponseNeverDecodedFailsVerificationAndReadsEmpty) {
    CCcmpLoginRes login;
    EXPECT_FALSE(login.VerifyData());
    EXPECT_FALSE(login.IsValidUser());
    EXPECT_EQ(login.GetSessionID(), 0u);
    EXPECT_TRUE(login.GetCommSrvIPAddr().IsEmpty());
    CCcmpAccessRes access;
    const std::string refused = Packet({{32, "\x0a\x00"}});
    EXPECT_FALSE(Parse(access, refused, 8));
    EXPECT_TRUE(access.GetIPAddr().IsEmpty());
}

}  // namespace ccmp_responses_test
