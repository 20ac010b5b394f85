#include "CCapReq.h"

#include <cstdio>
#include <string>

#include "CCapWriter.h"
#include "CLogger.h"

namespace {
constexpr unsigned FILE_ID = 521;
}

namespace NCapText {

std::string Narrow(const char16_t* text, unsigned max) {
    std::string out;
    if (!text) return out;
    for (; *text && out.size() < max; ++text) out += *text <= 0xFF ? static_cast<char>(*text) : '?';
    return out;
}

std::string Printable(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '|' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

void Wipe(void* bytes, unsigned count) {
    volatile unsigned char* p = static_cast<unsigned char*>(bytes);
    for (unsigned i = 0; i < count; ++i) p[i] = 0;
}

}  // namespace NCapText

CCapReq::CCapReq(uint16_t msgType, uint8_t headerByte, bool resendAllowed)
    : m_msgType(msgType), m_headerByte(headerByte), m_resendAllowed(resendAllowed) {}

CCapReq::~CCapReq() = default;

void CCapReq::PrepareCAPPacket(unsigned char* body) const {
    if (!body) return;
    CCapWriter out(body);
    WriteBody(out);
}

unsigned CCapReq::GetCAPPacketLength() const { return NCap::HEADER_SIZE + BodyLength(); }

void CCapReq::TraceFields(char* out, unsigned size) const {
    if (size) out[0] = 0;
}

void CCapReq::Trace(const char* text) const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    char fields[640];
    TraceFields(fields, sizeof fields);
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 7401, "%s|%u|%u|%u|%u|%s", text ? text : "",
                    static_cast<unsigned>(m_msgType), static_cast<unsigned>(m_headerByte),
                    static_cast<unsigned>(m_resendAllowed), GetCAPPacketLength(), fields);
}
