// The replies that list users (users of spots 8006, access-point owners
// 8007, users with location 8025): one user element per user, each followed
// by at most one icon and one large picture of that user. Built once, by
// VerifyData; GetUserInfo(i) and StorePics(record, i) answer in constant
// time, null or nothing for an index at or beyond the count.
#pragma once

#include <vector>

#include "CCapImgIE.h"
#include "CCapServerRes.h"
#include "CapFormat.h"
#include "NCommonSharedExports.h"

template <class TInfo>
class CCapUserListRes : public CCapServerRes {
public:
    unsigned GetNumUsers() const { return IsVerified() ? static_cast<unsigned>(m_entries.size()) : 0; }
    TInfo GetUserInfo(unsigned i) const {
        TInfo info;
        if (i < GetNumUsers()) Decode(m_entries[i].element + NCap::IE_HEADER_SIZE, m_entries[i].length, info);
        return info;
    }
    // The same, into a record the caller keeps: every field the element
    // carries is written, the others (a store's own) are left as they are;
    // the whole record is reset for an index at or beyond the count.
    void GetUserInfo(unsigned i, TInfo& out) const {
        if (i < GetNumUsers()) Decode(m_entries[i].element + NCap::IE_HEADER_SIZE, m_entries[i].length, out);
        else out = TInfo();
    }

protected:
    struct SEntry {
        const unsigned char* element = nullptr;  // the user's element (its head)
        unsigned length = 0;                     // its payload's length
        const CCapImgIE* icon = nullptr;
        const CCapImgIE* large = nullptr;
    };

    CCapUserListRes(const SElementRule* rules, unsigned ruleCount, unsigned countSize, uint16_t userElement)
        : CCapServerRes(rules, ruleCount, countSize), m_userElement(userElement) {}

    // User i's id, read without decoding the element (both user elements
    // start with it); 0 for an index at or beyond the count.
    unsigned EntryUserId(unsigned i) const {
        if (i >= GetNumUsers()) return 0;
        const unsigned char* id = m_entries[i].element + NCap::IE_HEADER_SIZE;
        return static_cast<unsigned>(id[0]) | static_cast<unsigned>(id[1]) << 8 | static_cast<unsigned>(id[2]) << 16 |
               static_cast<unsigned>(id[3]) << 24;
    }
    // Decodes one user element's payload.
    virtual void Decode(const unsigned char* payload, unsigned length, TInfo& out) const = 0;

    // Saves user i's pictures under the user's numeric id and puts their
    // paths (icon, large) into the record's first and second path; a
    // picture the reply does not carry leaves its path as it was.
    template <class TRecord>
    void StoreEntryPics(TRecord& record, unsigned i) const {
        if (i >= GetNumUsers()) return;
        const SEntry& entry = m_entries[i];
        // Both user elements start with the user's id.
        const unsigned char* id = entry.element + NCap::IE_HEADER_SIZE;
        const unsigned userId = static_cast<unsigned>(id[0]) | static_cast<unsigned>(id[1]) << 8 |
                                static_cast<unsigned>(id[2]) << 16 | static_cast<unsigned>(id[3]) << 24;
        if (entry.icon)
            record.m_firstPicPath = NCommonSharedExports::StorePic(
                userId, true, const_cast<unsigned char*>(entry.icon->GetPicture()), entry.icon->GetPictureLength());
        if (entry.large)
            record.m_secondPicPath = NCommonSharedExports::StorePic(
                userId, false, const_cast<unsigned char*>(entry.large->GetPicture()), entry.large->GetPictureLength());
    }

private:
    bool Index() override {
        m_entries.reserve(ElementCount());
        for (unsigned i = 0; i < ElementCount(); ++i) {
            uint16_t id = 0;
            unsigned length = 0;
            const unsigned char* element = ElementAt(i, &id, &length);
            if (id == m_userElement) {
                m_entries.push_back(SEntry{element, length, nullptr, nullptr});
                continue;
            }
            if (id != NCap::IE_ICON_PICTURE && id != NCap::IE_LARGE_PICTURE) continue;
            const auto* picture = reinterpret_cast<const CCapImgIE*>(element);
            // A picture belongs to the user before it, once per kind, and
            // must fit its element.
            if (m_entries.empty() || picture->GetPictureLength() > length - NCap::PICTURE_BYTES) {
                TraceRefused(VERIFY_CONTENTS, id);
                return false;
            }
            const CCapImgIE*& slot = id == NCap::IE_ICON_PICTURE ? m_entries.back().icon : m_entries.back().large;
            if (slot) {
                TraceRefused(VERIFY_TWICE, id);
                return false;
            }
            slot = picture;
        }
        return true;
    }
    void ClearIndex() override { m_entries.clear(); }

    uint16_t m_userElement;
    std::vector<SEntry> m_entries;
};
