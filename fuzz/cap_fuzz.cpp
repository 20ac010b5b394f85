// Community replies arrive from the application server and pending user
// messages from a file in the user's folder: the Cap library must never
// read outside the bytes, whatever they hold. The first input byte chooses
// the reader: one of the ten replies (DeSerialize with its count width,
// VerifyData, then every accessor over every index up to one past each
// count), the pending-message file reader over the rest of the input, or
// the key tables' reply (its head checked, then its entries applied to a
// table of its own).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "CAcnrInf.h"
#include "CCapConRes.h"
#include "CCapGetAPOwnerDataRes.h"
#include "CCapImgIE.h"
#include "CCapPendingMsgsIE.h"
#include "CCapRegUsrRes.h"
#include "CCapResultRes.h"
#include "CCapUpdateRes.h"
#include "CCapUserMessageReq.h"
#include "CCapUsersDataLocationRes.h"
#include "CCapUsersDataLocationResIE.h"
#include "CCapUsersDataRes.h"
#include "CClassFactory.h"
#include "CKeySharing.h"
#include "IBinaryFile.h"
#include "support/FuzzRoot.h"

namespace {

volatile uint64_t g_sink;

void Touch(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += b[i];
    g_sink = g_sink + sum;
}

bool Decode(CSrvRes& res, unsigned type, const uint8_t* data, size_t size) {
    res.SetMsgId(type);
    const bool decoded = res.DeSerialize(data, static_cast<unsigned>(size), type == 8025 ? 32 : 8);
    const bool verified = res.VerifyData();
    if (verified && !decoded) std::abort();  // a refused reply keeps nothing to verify
    return verified;
}

void Picture(const CCapImgIE* img) {
    if (img) Touch(img->GetPicture(), img->GetPictureLength());
}

template <class TRes, class TRecord>
void UserList(TRes& res) {
    const unsigned n = res.GetNumUsers();
    for (unsigned i = 0; i <= n; ++i) {
        const auto info = res.GetUserInfo(i);
        if (i == n && info.m_userId != 0) std::abort();  // beyond the count: an empty record
        g_sink = g_sink + info.m_userId + std::strlen(info.m_nickName) + std::strlen(info.m_tagLine);
    }
    if (n) {
        TRecord record;
        res.StorePics(record, 0);
        res.StorePics(record, n);
    }
}

void Update(const CCapUpdateRes& r) {
    if (const CCapPendingMsgsIE* p = r.GetPendingMsgIE())
        for (unsigned i = 0; i <= p->GetNumMsgs(); ++i) g_sink = g_sink + p->GetMsgId(i);
    // The users list is read directly: its count must fit its element.
    const auto* list = static_cast<const unsigned char*>(r.GetIEPointer(38));
    if (!list) std::abort();
    const unsigned length = list[2] | list[3] << 8;
    const unsigned count = list[4] | list[5] << 8;
    if (8 + 4 * count != length) std::abort();
    Touch(list, length);
    for (unsigned i = 0; i <= r.GetNumUserMessageNotifications(); ++i) {
        if (const CCapUserMessageNotificationIE* m = r.GetUserMessageNotificationIE(i))
            g_sink = g_sink + m->GetMsgId() + m->GetMessageType() + std::strlen(m->GetText());
        if (const CCapUsersDataLocationResIE* s = r.GetUsersDataLocationResIE(i)) {
            g_sink = g_sink + s->GetCNUID() + s->GetNickName().size();
            CApUsersDataLocationInfo info;
            s->GetInfo(info);
            g_sink = g_sink + std::strlen(info.m_nickName) + std::strlen(info.m_tagLine);
        }
        Picture(r.GetImgIE(i));
    }
    for (unsigned i = 0; i <= r.GetNumSpotAvl(); ++i) g_sink = g_sink + r.GetSpotAvlCNRID(i);
    for (unsigned i = 0; i <= r.GetNumReqAccs(); ++i)
        if (const CCapReqAccsNotifIE* q = r.GetAccsNotifIE(i))
            g_sink = g_sink + q->GetCNUID() + std::strlen(q->GetNickName()) + std::strlen(q->GetText());
    for (unsigned i = 0; i <= r.GetNumAccsConf(); ++i)
        if (const CCapAccessConfIE* a = r.GetAccsConfIE(i))
            g_sink = g_sink + a->GetCNUID() + std::strlen(a->GetNickName()) + a->IsConf();
    for (unsigned i = 0; i <= r.GetNumNotes(); ++i) g_sink = g_sink + r.GetNoteType(i);
    g_sink = g_sink + r.HasNotifs() + r.HasMessageNotifications() + r.HasLoginTwiceNotif() +
             r.GetPrivateKeysTimeStamp() + r.GetPublicKeysTimeStamp();
}

void PendingFile(const uint8_t* data, size_t size) {
    zuvo::fuzz::FuzzRoot::WriteFile("pending.inf", data, size);
    std::unique_ptr<IBinaryFile> file(
        dynamic_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file || !file->Create(zuvo::fuzz::FuzzRoot::Wide("pending.inf").c_str(), EAccessRead, EOpenExisting, false))
        return;
    // Every record takes at least its length's four bytes.
    for (size_t i = 0; i <= size / 4; ++i) {
        CCapUserMessageReq request(file.get());
        if (request.m_msgType == 0) break;
        if (request.GetText().size() > 255) std::abort();
        g_sink = g_sink + request.GetCAPPacketLength();
    }
}

// A key reply as the download reads it: the head checked against the
// session and type it names itself (so that the rest is reached), the block
// taken only when all of it is there, then applied.
void KeysReply(const uint8_t* data, size_t size) {
    if (size < NKeySharingWire::KEYS_REPLY_HEAD_SIZE) return;
    const DWORD session = data[23] | data[24] << 8 | data[25] << 16 | static_cast<DWORD>(data[26]) << 24;
    const eKeySharingTableType type = data[36] == 2 ? KEY_SHARING_TABLE_PUBLIC : KEY_SHARING_TABLE_PRIVATE;
    NKeySharingWire::SKeysReplyHead head;
    if (!NKeySharingWire::CheckKeysReplyHead(data, size, session, type, head)) return;
    if (NKeySharingWire::KEYS_ENTRIES_OFFSET + static_cast<size_t>(head.count) * NKeySharingWire::KEYS_ENTRY_SIZE >
        head.blockLength)
        std::abort();  // the check lets no entry lie outside the block
    if (size - NKeySharingWire::KEYS_REPLY_HEAD_SIZE < head.blockLength) return;
    std::vector<unsigned char> block(data + NKeySharingWire::KEYS_REPLY_HEAD_SIZE,
                                     data + NKeySharingWire::KEYS_REPLY_HEAD_SIZE + head.blockLength);
    CKeySharing tables;
    tables.Apply(type, head.stamp, head.count, block.data() + NKeySharingWire::KEYS_ENTRIES_OFFSET);
    if (tables.GetTable(type).size() > head.count) std::abort();
    g_sink = g_sink + tables.GetStamp(type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0xFFFFFF) return 0;
    const uint8_t mode = data[0] % 12;
    ++data;
    --size;
    switch (mode) {
    case 0: {
        CCapConRes r;
        if (Decode(r, 8022, data, size)) {
            g_sink = g_sink + r.IsFailed() + r.IsGuestUser();
            Picture(r.GetCapImgIE());
            CAcnrInf acnr;
            r.Write(acnr);
            if (std::memchr(acnr.m_text, 0, sizeof acnr.m_text) == nullptr) std::abort();
            r.SetAppNetProf();
            r.StoreUsrPrefs();
        }
        break;
    }
    case 1: {
        CCapUpdateRes r;
        if (Decode(r, 8018, data, size)) Update(r);
        break;
    }
    case 2: {
        CCapRegUsrRes r;
        if (Decode(r, 8021, data, size)) g_sink = g_sink + r.IsSuccess() + r.IsUsrAlreadyExist();
        break;
    }
    case 3: {
        CCapSetUsrProfRes r;
        Decode(r, 8023, data, size);
        break;
    }
    case 4: {
        CCapUserMessageRes r;
        Decode(r, 8017, data, size);
        break;
    }
    case 5: {
        CCapRetrConfRes r;
        Decode(r, 8015, data, size);
        break;
    }
    case 6: {
        CCapConfMsgNotifRes r;
        Decode(r, 8020, data, size);
        break;
    }
    case 7: {
        CCapUsersDataRes r;
        if (Decode(r, 8006, data, size)) {
            UserList<CCapUsersDataRes, CUserInfo>(r);
            for (unsigned i = 0; i <= r.GetNumUsers(); ++i) g_sink = g_sink + r.GetCNUID(i);
        }
        break;
    }
    case 8: {
        CCapGetAPOwnerDataRes r;
        if (Decode(r, 8007, data, size)) {
            UserList<CCapGetAPOwnerDataRes, CUserInfo>(r);
            for (unsigned i = 0; i <= r.GetNumAPS(); ++i) g_sink = g_sink + r.GetCNRID(i);
        }
        break;
    }
    case 9: {
        CCapUsersDataLocationRes r;
        if (Decode(r, 8025, data, size)) {
            UserList<CCapUsersDataLocationRes, CUsersDataLocationInfo>(r);
            for (unsigned i = 0; i <= r.GetNumUsers(); ++i) g_sink = g_sink + r.GetCNUID(i);
        }
        break;
    }
    case 10: PendingFile(data, size); break;
    default: KeysReply(data, size); break;
    }
    return 0;
}
