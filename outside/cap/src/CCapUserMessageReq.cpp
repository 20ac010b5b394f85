#include "CCapUserMessageReq.h"

#include <cstdio>

#include "CCapReader.h"
#include "CCapWriter.h"
#include "CLogger.h"
#include "IBinaryFile.h"

namespace {

constexpr unsigned FILE_ID = 522;
// The record's fields after its length.
constexpr unsigned RECORD_TYPE = 0;       // u16
constexpr unsigned RECORD_FROM = 2;       // u32
constexpr unsigned RECORD_TO = 6;         // u32
constexpr unsigned RECORD_ITEM = 10;      // u8
constexpr unsigned RECORD_TEXT_LEN = 11;  // u16
constexpr unsigned RECORD_TEXT = 13;
static_assert(RECORD_TEXT == NCap::MESSAGE_RECORD_FIXED);
constexpr unsigned RECORD_MAX = NCap::MESSAGE_RECORD_FIXED + NCap::TEXT_MAX;

}  // namespace

CCapUserMessageReq::CCapUserMessageReq(UINT fromUserId, UINT toUserId, EMessageItemType type, const WCHAR* text)
    : CCapReq(NCap::CAP_TYPE_USER_MESSAGE, NCap::CAP_HDR_USER_MESSAGE, false),
      m_from(fromUserId),
      m_to(toUserId),
      m_type(type),
      m_text(NCapText::Narrow(text, NCap::TEXT_MAX)) {}

CCapUserMessageReq::CCapUserMessageReq(const CCapUserMessageReq& other) = default;

CCapUserMessageReq::~CCapUserMessageReq() = default;

CCapUserMessageReq::CCapUserMessageReq(IBinaryFile* file)
    : CCapReq(NCap::CAP_TYPE_USER_MESSAGE, NCap::CAP_HDR_USER_MESSAGE, false) {
    // The record's own length bounds what is read: nothing is allocated or
    // read on the strength of a length the record itself does not hold.
    unsigned char head[4] = {};
    unsigned char record[RECORD_MAX] = {};
    bool ok = file != nullptr && file->Read(head, sizeof head) == sizeof head;
    unsigned length = 0;
    if (ok) {
        length = CCapReader(head, sizeof head).U32(0);
        ok = length >= NCap::MESSAGE_RECORD_FIXED && length <= RECORD_MAX && file->Read(record, length) == length;
    }
    if (ok) {
        const CCapReader in(record, length);
        ok = in.U16(RECORD_TYPE) == NCap::CAP_TYPE_USER_MESSAGE &&
             in.U16(RECORD_TEXT_LEN) == length - NCap::MESSAGE_RECORD_FIXED;
        if (ok) {
            m_from = in.U32(RECORD_FROM);
            m_to = in.U32(RECORD_TO);
            m_type = static_cast<EMessageItemType>(in.U8(RECORD_ITEM));
            m_text.assign(reinterpret_cast<const char*>(record + RECORD_TEXT), length - RECORD_TEXT);
        }
    }
    if (ok) return;
    // Refused: this record and every one after it (their start is lost).
    m_msgType = 0;
    if (file) file->MoveToEndOfFile();
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, 7402, "%u|", length);
}

void CCapUserMessageReq::Store(IBinaryFile* file) const {
    if (!file) return;
    unsigned char record[4 + RECORD_MAX];
    const unsigned textLength = static_cast<unsigned>(m_text.size() < NCap::TEXT_MAX ? m_text.size() : NCap::TEXT_MAX);
    CCapWriter out(record);
    out.U32(NCap::MESSAGE_RECORD_FIXED + textLength);
    out.U16(m_msgType);
    out.U32(m_from);
    out.U32(m_to);
    out.U8(m_type);
    out.U16(static_cast<uint16_t>(textLength));
    out.Bytes(m_text.data(), textLength);
    file->Write(record, static_cast<DWORD>(out.Position() - record));
}

unsigned CCapUserMessageReq::BodyLength() const {
    return 1 + NCap::IE_HEADER_SIZE + NCap::USER_MESSAGE_MIN + static_cast<unsigned>(m_text.size());
}

void CCapUserMessageReq::WriteBody(CCapWriter& out) const {
    out.U8(1);
    out.Head(NCap::IE_USER_MESSAGE, NCap::USER_MESSAGE_MIN + static_cast<unsigned>(m_text.size()));
    out.U32(m_from);
    out.U32(m_to);
    out.U8(m_type);
    out.Bytes(m_text.data(), static_cast<unsigned>(m_text.size()));
}

void CCapUserMessageReq::TraceFields(char* out, unsigned size) const {
    // The text is the users' own: only its length is traced.
    std::snprintf(out, size, "%u|%u|%u|%zu|", m_from, m_to, static_cast<unsigned>(m_type), m_text.size());
}
