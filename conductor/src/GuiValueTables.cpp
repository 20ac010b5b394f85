#include "GuiValueTables.h"

int CGuiValueTable::FromEngine(int engineValue) const {
    for (size_t i = 0; i < m_count; ++i)
        if (m_rows[i].engineValue == engineValue) return m_rows[i].guiValue;
    return m_fallback;
}

const WCHAR* CGuiValueTable::Name(int guiValue) const {
    for (size_t i = 0; i < m_count; ++i)
        if (m_rows[i].guiValue == guiValue) return m_rows[i].name ? m_rows[i].name : u"";
    return guiValue == m_fallback && m_fallbackName ? m_fallbackName : u"";
}

namespace NGuiValues {
namespace {

// Rows: engine value, the desktop's number, the technician window's name.
constexpr SGuiValueRow kAvailability[] = {
    {1, 1, u"NonAvail"},      {2, 2, u"Avail"},   {3, 3, u"Locked"},
    {4, 4, u"AvailUnlocked"}, {5, 5, u"Captive"}, {6, 6, u"NonAvailUnlocked"},
    {7, 7, u"AvailCaptive"},
};

// EAP_TYPE_EXT 3 (other) falls to the fallback with none and the unknown.
constexpr SGuiValueRow kApType[] = {
    {1, 1, u"Preferred"}, {2, 2, u"Public"},        {4, 4, u"Accessible"}, {5, 5, u"InAccessible"},
    {6, 6, u"MayBeOpen"}, {7, 7, u"RequireSignIn"}, {8, 8, u"AdHoc"},
};

constexpr SGuiValueRow kLoginType[] = {
    {1, 1, u"AcceptTerms"},
    {2, 2, u"Credentials"},
};

// EAP_COST: 1 pay, 2 free; the display counts free first.
constexpr SGuiValueRow kCost[] = {
    {1, 1, u"Pay"},
    {2, 0, u"Free"},
};

constexpr SGuiValueRow kEncType[] = {{1, 1, nullptr}, {2, 2, nullptr}, {3, 3, nullptr}, {4, 4, nullptr}};
constexpr SGuiValueRow kConnectionType[] = {{1, 1, nullptr}, {2, 2, nullptr}};
constexpr SGuiValueRow kConnectionState[] = {
    {1, 1, nullptr}, {2, 2, nullptr}, {3, 3, nullptr}, {4, 4, nullptr}, {5, 5, nullptr},
};

constexpr SGuiValueRow kCategory[] = {
    {1, 1, u"Restaurant"},      {2, 3, u"Transportation"}, {3, 4, u"Park"},       {4, 5, u"Library"},
    {5, 7, u"Hotel"},           {6, 8, u"Cafe"},           {7, 9, u"Recreation"}, {8, 11, u"Medical"},
    {9, 12, u"Community"},      {10, 13, u"Retail"},       {11, 14, u"Other"},    {12, 17, u"School"},
    {13, 18, u"Education"},     {14, 19, u"BookStore"},    {15, 20, u"Airport"},  {16, 21, u"Port"},
    {17, 22, u"Entertainment"}, {18, 23, u"Camping"},      {19, 24, u"Mall"},     {20, 25, u"Bar"},
    {21, 26, u"Shop"},          {22, 28, u"Hospital"},     {23, 29, u"Tourist"},
};

}  // namespace

const CGuiValueTable GUI_AVAILABILITY(kAvailability, 0, u"NoInfo");
const CGuiValueTable GUI_AP_TYPE(kApType, 3, u"Other");
const CGuiValueTable GUI_LOGIN_TYPE(kLoginType, 0, u"None");
const CGuiValueTable GUI_COST(kCost, 2, u"None");
const CGuiValueTable GUI_ENC_TYPE(kEncType, 0, nullptr);
const CGuiValueTable GUI_CONNECTION_TYPE(kConnectionType, 0, nullptr);
const CGuiValueTable GUI_CONNECTION_STATE(kConnectionState, 0, nullptr);
const CGuiValueTable GUI_CATEGORY(kCategory, 0, nullptr);

}  // namespace NGuiValues
