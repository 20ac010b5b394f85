#include "CSysEventsMan.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CBinaryFile.h"
#include "CCapAccessConfIE.h"
#include "CCapReqAccsNotifIE.h"
#include "CFileReplacement.h"
#include "CProperty.h"
#include "ConductorTrace.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "NStrOpers.h"
#include "platform/WinError.h"
#include "platform/FileApi.h"

namespace {

constexpr unsigned FILE_ID = NConductorTrace::FILE_SYS_EVENTS;

enum ESysEventsTrace : unsigned {
    MSG_NO_FOLDER = 1,
    MSG_SAVE_FAILED = 2,
    MSG_LOAD_CUT = 3,
    MSG_LOAD_COUNT = 4,
};

// The value of the user's key that lets a note event in.
const WCHAR* const kNotesPref = u"Not Supported";
// The smallest record: a type without body.
constexpr DWORD kMinRecordBytes = 4;

}  // namespace

// --- CSysEvent ---------------------------------------------------------------

CSysEvent::CSysEvent(uint32_t type, const WCHAR* prefName) : m_type(type), m_prefName(prefName ? prefName : u"") {}

CSysEvent::~CSysEvent() = default;

void CSysEvent::Store(SysEventBytes& out) const { Put(out, &m_type, sizeof(m_type)); }

bool CSysEvent::ShouldAdd() const {
    if (m_prefName.empty()) return true;
    return static_cast<DWORD>(CProperty(m_prefName.c_str(), u"")) == 1;
}

void CSysEvent::Put(SysEventBytes& out, const void* data, size_t bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + bytes);
}

void CSysEvent::PutText(SysEventBytes& out, const std::u16string& text) {
    // A text that does not fit is stored empty rather than cut.
    WCHAR field[TEXT_FIELD_CHARS] = {};
    if (text.size() < static_cast<size_t>(TEXT_FIELD_CHARS)) std::copy(text.begin(), text.end(), field);
    for (WCHAR c : field) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
}

bool CSysEvent::Get(IBinaryFile* file, void* data, DWORD bytes) {
    std::memset(data, 0, bytes);
    return file && file->Read(data, bytes) == bytes;
}

bool CSysEvent::GetText(IBinaryFile* file, std::u16string& text) {
    uint8_t raw[TEXT_FIELD_CHARS * 2];
    if (!Get(file, raw, sizeof(raw))) return false;
    text.clear();
    for (int i = 0; i < TEXT_FIELD_CHARS; ++i) {
        WCHAR c = static_cast<WCHAR>(raw[2 * i] | (raw[2 * i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
    }
    return true;
}

std::u16string CSysEvent::Widen(const char* text) {
    // The service's texts are at most 255 bytes, each one character at most.
    WCHAR wide[512] = {};
    NStrOpers::AnsiToUnicode(text, 512, wide);
    return wide;
}

// --- The kinds ---------------------------------------------------------------

SSpotAvlInfo::SSpotAvlInfo(uint64_t spotId) : CSysEvent(eSpotAvailable, nullptr), m_spotId(spotId) {}
SSpotAvlInfo::SSpotAvlInfo() : CSysEvent(eSpotAvailable, nullptr) {}

bool SSpotAvlInfo::Read(IBinaryFile* file) { return Get(file, &m_spotId, sizeof(m_spotId)); }

void SSpotAvlInfo::Store(SysEventBytes& out) const {
    CSysEvent::Store(out);
    Put(out, &m_spotId, sizeof(m_spotId));
}

SAccReqInfo::SAccReqInfo(const CCapReqAccsNotifIE& source)
    : CSysEvent(eAccessRequest, nullptr),
      m_nickName(Widen(source.GetNickName())),
      m_text(Widen(source.GetText())),
      m_userId(source.GetCNUID()) {}
SAccReqInfo::SAccReqInfo() : CSysEvent(eAccessRequest, nullptr) {}

bool SAccReqInfo::Read(IBinaryFile* file) {
    return Get(file, &m_userId, sizeof(m_userId)) && GetText(file, m_nickName) && GetText(file, m_text);
}

void SAccReqInfo::Store(SysEventBytes& out) const {
    CSysEvent::Store(out);
    Put(out, &m_userId, sizeof(m_userId));
    PutText(out, m_nickName);
    PutText(out, m_text);
}

SAccReqResInfo::SAccReqResInfo(const CCapAccessConfIE& source)
    : CSysEvent(eAccessAnswer, NRegEntries::PROP_SPOT_REQ_VAL),
      m_userId(source.GetCNUID()),
      m_nickName(Widen(source.GetNickName())),
      m_confirmed(source.IsConf()) {}
SAccReqResInfo::SAccReqResInfo() : CSysEvent(eAccessAnswer, nullptr) {}

bool SAccReqResInfo::Read(IBinaryFile* file) {
    uint8_t confirmed = 0;
    if (!Get(file, &m_userId, sizeof(m_userId)) || !Get(file, &confirmed, 1)) return false;
    m_confirmed = confirmed != 0;
    return GetText(file, m_nickName);
}

void SAccReqResInfo::Store(SysEventBytes& out) const {
    CSysEvent::Store(out);
    Put(out, &m_userId, sizeof(m_userId));
    uint8_t confirmed = m_confirmed ? 1 : 0;
    Put(out, &confirmed, 1);
    PutText(out, m_nickName);
}

SNoteArrvInfo::SNoteArrvInfo(uint8_t noteType) : CSysEvent(eNoteArrived, kNotesPref), m_noteType(noteType) {}
SNoteArrvInfo::SNoteArrvInfo() : CSysEvent(eNoteArrived, nullptr) {}

bool SNoteArrvInfo::Read(IBinaryFile* file) { return Get(file, &m_noteType, 1); }

void SNoteArrvInfo::Store(SysEventBytes& out) const {
    CSysEvent::Store(out);
    Put(out, &m_noteType, 1);
}

SLoginTwiceInfo::SLoginTwiceInfo() : CSysEvent(eLoginTwice, nullptr) {}

// --- CSysEventsMan -----------------------------------------------------------

CSysEventsMan::CSysEventsMan() : m_fileName(u"SysEvents.inf") {}

CSysEventsMan::~CSysEventsMan() {
    Store();
    Free();
}

void CSysEventsMan::SetFile(const WCHAR* name) { m_fileName = name ? name : u""; }

void CSysEventsMan::RefreshPath() {
    // The desktop writes only in its user's own folder; an empty path (the
    // folder refused) reads nothing and writes nothing.
    m_fullPath = NFileOpers::GetUserFullPath(m_fileName.c_str());
    if (m_fullPath.empty()) CAP_TRACE(LOG_LEVEL_ERROR, MSG_NO_FOLDER, "%u|", static_cast<unsigned>(GetLastError()));
}

void CSysEventsMan::Free() {
    for (CSysEvent* event : m_events) delete event;
    m_events.clear();
}

namespace {

template <class T>
CSysEvent* ReadSysEventBody(IBinaryFile* file) {
    T* event = new (std::nothrow) T();
    if (event && !event->Read(file)) {
        delete event;
        return nullptr;
    }
    return event;
}

}  // namespace

CSysEvent* CSysEventsMan::CreateSysEvent(uint32_t type, IBinaryFile* file) {
    switch (type) {
    case CSysEvent::eSpotAvailable: return ReadSysEventBody<SSpotAvlInfo>(file);
    case CSysEvent::eAccessRequest: return ReadSysEventBody<SAccReqInfo>(file);
    case CSysEvent::eAccessAnswer: return ReadSysEventBody<SAccReqResInfo>(file);
    case CSysEvent::eNoteArrived: return ReadSysEventBody<SNoteArrvInfo>(file);
    case CSysEvent::eLoginTwice: return new (std::nothrow) SLoginTwiceInfo();
    default: return nullptr;
    }
}

void CSysEventsMan::Load() {
    RefreshPath();
    Free();
    if (m_fullPath.empty() || !NFileOpers::FileExists(m_fullPath.c_str())) return;
    CBinaryFile file;
    if (!file.Create(m_fullPath.c_str(), EAccessRead, EOpenExisting, false)) return;
    uint32_t count = 0;
    const DWORD size = file.GetSize();
    if (file.Read(&count, sizeof(count)) == sizeof(count)) {
        // A damaged or planted count never makes the start read past what
        // the file can hold.
        const uint32_t fits = (size - sizeof(count)) / kMinRecordBytes;
        if (count > fits) {
            CAP_TRACE(LOG_LEVEL_WARNING, MSG_LOAD_COUNT, "%u|%u|", count, fits);
            count = fits;
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t type = 0;
            CSysEvent* event = nullptr;
            if (file.Read(&type, sizeof(type)) == sizeof(type)) event = CreateSysEvent(type, &file);
            if (!event) {
                // An unknown type's body has no known length: nothing after
                // it can be read reliably.
                CAP_TRACE(LOG_LEVEL_WARNING, MSG_LOAD_CUT, "%u|%u|", i, type);
                break;
            }
            m_events.push_back(event);
        }
    }
    file.Close();
}

bool CSysEventsMan::Store() {
    RefreshPath();
    if (m_fullPath.empty()) return false;
    if (m_events.empty()) return NFileOpers::EraseFile(m_fullPath.c_str());
    SysEventBytes bytes;
    uint32_t count = static_cast<uint32_t>(m_events.size());
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&count),
                 reinterpret_cast<const uint8_t*>(&count) + sizeof(count));
    for (const CSysEvent* event : m_events) event->Store(bytes);
    CFileReplacement file(m_fullPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool saved = file.IsValid() && file.Write(bytes.data(), bytes.size()) && file.Commit();
    if (!saved) CAP_TRACE(LOG_LEVEL_ERROR, MSG_SAVE_FAILED, "%u|", count);
    return saved;
}

bool CSysEventsMan::AddEvent(CSysEvent* event) {
    if (!event) return false;
    if (!event->ShouldAdd()) {
        delete event;
        return false;
    }
    m_events.push_back(event);
    Store();
    return true;
}

void CSysEventsMan::ShowSysEvent() {
    if (!m_events.empty()) {
        CSysEvent* event = m_events.front();
        m_events.erase(m_events.begin());
        OnShowSysEvent(event);
        delete event;
    }
    Store();
}

void CSysEventsMan::UserPrefsChg() {
    std::vector<CSysEvent*> kept;
    for (CSysEvent* event : m_events) {
        if (event->ShouldAdd()) kept.push_back(event);
        else delete event;
    }
    m_events.swap(kept);
}
