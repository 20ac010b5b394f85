#include "CommandLineParser.h"

#include <climits>

#include "SetupLog.h"
#include "platform/FileApi.h"
#include "platform/ui/afx/CWinApp.h"

namespace {

// The flags value that a value out of range stands for: install toolbar,
// other application, display disclaimer and allow pop-ups.
constexpr uint32_t kFlagsFallback = 0x0C51;
constexpr uint32_t kFlagsLimit = 0x7FFF;

char16_t LowerChar(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string Lower(std::u16string text) {
    for (char16_t& c : text) c = LowerChar(c);
    return text;
}

// A signed decimal number at `at` (blanks and a sign first), stopping at the
// first non-digit; no digits read as 0. Values past 32 bits stay at the
// nearest end.
int32_t NumberAt(const std::u16string& text, size_t at) {
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + (text[at] - u'0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

}  // namespace

CCommandLineParser& CCommandLineParser::Instance() {
    static CCommandLineParser parser;
    return parser;
}

void CCommandLineParser::Parse() {
    WCHAR path[MAX_PATH * 4] = {};
    const DWORD chars = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    const bool known = chars > 0 && chars < MAX_PATH * 4;
    if (!known) LogMessage(u"CCommandLineParser: GetModuleFileName() failed with error code [0x%x]", GetLastError());
    CWinApp* app = AfxGetApp();
    const std::u16string arguments = app && app->m_lpCmdLine ? std::u16string(app->m_lpCmdLine) : std::u16string();
    Parse(known ? std::u16string(path, chars) : std::u16string(), known, arguments);
}

void CCommandLineParser::Parse(const std::u16string& moduleFileName, bool nameKnown, const std::u16string& arguments) {
    if (nameKnown) {
        // The file name alone: a tag or switch read from the folders above
        // it would be the host's, not the download page's.
        const size_t slash = moduleFileName.find_last_of(u"\\/");
        ReadTags(Lower(slash == std::u16string::npos ? moduleFileName : moduleFileName.substr(slash + 1)));
    }
    // Switches come from the arguments only, never from the program's path.
    m_commandLine = Lower(arguments);
    ReadSwitches(m_commandLine);
    m_noToolbar = !m_installToolbar && !m_toolbarOnClient;
    LogFlags();
}

void CCommandLineParser::ReadTags(const std::u16string& name) {
    const size_t first = name.find(u'_');
    const size_t second = first == std::u16string::npos ? first : name.find(u'_', first + 1);
    const size_t third = second == std::u16string::npos ? second : name.find(u'_', second + 1);
    if (third == std::u16string::npos) return;
    m_tagsFound = 1;
    m_channel = NumberAt(name, first + 1);
    m_campaign = NumberAt(name, second + 1);
    uint32_t flags = static_cast<uint32_t>(NumberAt(name, third + 1));
    if (flags > kFlagsLimit) flags = kFlagsFallback;
    auto bit = [flags](int n) -> uint8_t { return (flags >> n) & 1u; };
    m_installToolbar = bit(0);
    m_showRegistration = bit(1);
    m_silent = bit(2);
    m_toolbarOnClient = bit(3);
    m_otherApplication = bit(6);
    m_otherApplicationOnClient = bit(7);
    m_hideInTray = bit(8);
    m_sendHits = bit(9);
    m_displayDisclaimer = bit(10);
    m_allowPopups = bit(11);
    m_checkWiFiDevice = bit(12);
    m_checkWindowsManagesWiFi = bit(13);
    m_failIfInstalled = bit(14);
    const size_t fourth = name.find(u'_', third + 1);
    if (fourth == std::u16string::npos) return;
    const size_t t = name.find(u't', fourth + 1);
    const size_t o = name.find(u'o', fourth + 1);
    if (t != std::u16string::npos) {
        m_toolbarDelay = NumberAt(name, t + 1);
        if (m_toolbarDelay != 0) {
            m_installToolbar = 0;
            m_toolbarOnClient = 1;
        }
    }
    if (o != std::u16string::npos) {
        m_otherApplicationDelay = NumberAt(name, o + 1);
        if (m_otherApplicationDelay != 0) {
            m_otherApplication = 0;
            m_otherApplicationOnClient = 1;
        }
    }
}

void CCommandLineParser::ReadSwitches(const std::u16string& line) {
    auto find = [&line](const char16_t* s) { return line.find(s); };
    auto has = [&](const char16_t* s) { return find(s) != std::u16string::npos; };
    auto number = [&](const char16_t* s) { return NumberAt(line, find(s) + std::char_traits<char16_t>::length(s)); };
    if (has(u"/s")) m_silent = 1;
    if (has(u"/g")) m_gotBetter = 1;
    if (has(u"/ky=")) m_keyword = number(u"/ky=");
    if (has(u"/cr=")) m_creative = number(u"/cr=");
    if (has(u"/lp=")) m_landingPage = number(u"/lp=");
    if (m_tagsFound) return;
    if (has(u"/t2:")) {
        m_toolbarDelay = number(u"/t2:");
        m_toolbarOnClient = 1;
        m_installToolbar = 0;
    } else if (has(u"/t1")) {
        m_toolbarDelay = 0;
        m_toolbarOnClient = 0;
        m_installToolbar = 1;
    } else if (has(u"/t")) {
        m_toolbarDelay = 0;
        m_installToolbar = 0;
        m_toolbarOnClient = 0;
    }
    if (has(u"/o2:")) {
        m_otherApplicationDelay = number(u"/o2:");
        m_otherApplicationOnClient = 1;
        m_otherApplication = 0;
    } else if (has(u"/o1")) {
        m_otherApplicationDelay = 0;
        m_otherApplicationOnClient = 0;
        m_otherApplication = 1;
    } else if (has(u"/o")) {
        m_otherApplicationDelay = 0;
        m_otherApplication = 0;
        m_otherApplicationOnClient = 0;
    }
    if (has(u"/y")) m_hideInTray = 1;
    if (has(u"/h")) m_sendHits = 1;
    if (has(u"/ch=")) m_channel = number(u"/ch=");
    if (has(u"/cm=")) m_campaign = number(u"/cm=");
    if (has(u"/r")) m_showRegistration = 1;
}

void CCommandLineParser::LogFlags() const {
    LogMessage(u"Zuvo installer detected the following installation flags:");
    LogMessage(u"Show user registration:    [%d]", m_showRegistration);
    LogMessage(u"Silent installation:       [%d]", m_silent);
    LogMessage(u"Hide client in tray:       [%d]", m_hideInTray);
    LogMessage(u"Send tracking hits:        [%d]", m_sendHits);
    LogMessage(u"Show got better message:   [%d]", m_gotBetter);
    LogMessage(u"Install Zuvo toolbar:      [%d]", m_installToolbar);
    LogMessage(u"Install Zuvo toolbar on client:  [%d]", m_toolbarOnClient);
    LogMessage(u"Install Marlix:            [%d]", m_secureBrowsing);
    LogMessage(u"Install Marlix on client:  [%d]", m_secureBrowsingOnClient);
    LogMessage(u"Install other application: [%d]", m_otherApplication);
    LogMessage(u"Install other application in client: [%d]", m_otherApplicationOnClient);
    LogMessage(u"Display disclaimer:     [%d]", m_displayDisclaimer);
    LogMessage(u"Allow pop-ups:          [%d]", m_allowPopups);
    LogMessage(u"Check for WiFi device:  [%d]", m_checkWiFiDevice);
    LogMessage(u"Check Windows manages WiFi     [%d]", m_checkWindowsManagesWiFi);
    LogMessage(u"Fail if Zuvo already installed [%d]", m_failIfInstalled);
    LogMessage(u"Channel:      [%d]", m_channel);
    LogMessage(u"Campaign:     [%d]", m_campaign);
    LogMessage(u"Keyword:      [%d]", m_keyword);
    LogMessage(u"Creative:     [%d]", m_creative);
    LogMessage(u"Landing page: [%d]", m_landingPage);
    LogMessage(u"Delay toolbar:     [%d]", m_toolbarDelay);
    LogMessage(u"Delay Marlix:      [%d]", m_secureBrowsingDelay);
    LogMessage(u"Delay application: [%d]", m_otherApplicationDelay);
}
