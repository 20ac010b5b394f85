/*
 * Gives the display records their identity and their copy behaviour. Constructing a record, by
 * default or as a copy, draws a fresh key from one process-wide counter, while assignment moves
 * only the listed data fields and leaves the target's key alone. GetUserByPointer searches the
 * user list by binary search on that key, so a list has to stay in ascending key order.
 */
#include <atomic>

#include "GuiRecordKeys.h"
#include "SGuiAPInfo.h"
#include "SGuiUserInfo.h"

LONG NGuiRecordKeys::Next() {
    static std::atomic<LONG> last{0};
    // fetch_add returns the value before the addition, so the first call gets 0 and returns 1.
    // Relaxed order is enough: the increment alone makes keys distinct, and no other data is
    // published through it.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

CGuiAttachedObject::~CGuiAttachedObject() = default;

SGuiUserInfo::SGuiUserInfo() : m_key(NGuiRecordKeys::Next()) {}

SGuiUserInfo::SGuiUserInfo(const SGuiUserInfo& other) : CRefCountObj(other), m_key(NGuiRecordKeys::Next()) {
    *this = other;
}

// Neither m_key nor the reference-counting base is assigned, so existing references and the
// record's list position stay valid. A new field is copied only if it is added here.
SGuiUserInfo& SGuiUserInfo::operator=(const SGuiUserInfo& other) {
    if (this == &other) return *this;
    m_userId = other.m_userId;
    m_profileValue = other.m_profileValue;
    m_profileCode = other.m_profileCode;
    m_nickName = other.m_nickName;
    m_tagLine = other.m_tagLine;
    m_firstPicturePath = other.m_firstPicturePath;
    m_secondPicturePath = other.m_secondPicturePath;
    m_relationCode = other.m_relationCode;
    m_presence = other.m_presence;
    m_location = other.m_location;
    m_ssid = other.m_ssid;
    m_extraValue1 = other.m_extraValue1;
    m_extraValue2 = other.m_extraValue2;
    m_lat = other.m_lat;
    m_long = other.m_long;
    m_distance = other.m_distance;
    m_bearing = other.m_bearing;
    m_changed = other.m_changed;
    return *this;
}

SGuiUserInfo::~SGuiUserInfo() = default;

// The m_owner member is a user record that draws a key too, so successive access-point keys have
// gaps.
SGuiAPInfo::SGuiAPInfo() : m_key(NGuiRecordKeys::Next()) {}

SGuiAPInfo::SGuiAPInfo(const SGuiAPInfo& other) : CRefCountObj(other), m_key(NGuiRecordKeys::Next()) { *this = other; }

SGuiAPInfo& SGuiAPInfo::operator=(const SGuiAPInfo& other) {
    if (this == &other) return *this;
    m_ssid = other.m_ssid;
    m_connectedUsers = other.m_connectedUsers;
    m_availability = other.m_availability;
    m_normalRssi = other.m_normalRssi;
    m_cnrId = other.m_cnrId;
    m_bssid = other.m_bssid;
    m_connectionState = other.m_connectionState;
    m_apType = other.m_apType;
    m_networkKey = other.m_networkKey;
    m_encType = other.m_encType;
    m_connectionType = other.m_connectionType;
    m_isWispr = other.m_isWispr;
    m_category = other.m_category;
    m_loginType = other.m_loginType;
    m_cost = other.m_cost;
    // Runs the user record's own assignment, so the owner keeps its key as well.
    m_owner = other.m_owner;
    m_changed = other.m_changed;
    m_lat = other.m_lat;
    m_long = other.m_long;
    m_displayFlag1 = other.m_displayFlag1;
    m_displayFlag2 = other.m_displayFlag2;
    m_displayFlag3 = other.m_displayFlag3;
    m_previousState = other.m_previousState;
    m_preferred = other.m_preferred;
    m_hasProfile = other.m_hasProfile;
    m_provider = other.m_provider;
    m_premium = other.m_premium;
    m_adHoc = other.m_adHoc;
    return *this;
}

SGuiAPInfo::~SGuiAPInfo() = default;
