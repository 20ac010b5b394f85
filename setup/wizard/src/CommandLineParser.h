// How to install, read once at start from the program's own file name
// (campaign tags) and its arguments (switches).
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

class CCommandLineParser {
public:
    // The process-wide parser, made on first use.
    static CCommandLineParser& Instance();
    CCommandLineParser() = default;

    // Reads this program's module file name and the application's
    // arguments, then logs the flags.
    void Parse();
    // The same over a given module file name (a Windows path; `nameKnown`
    // false when it could not be read) and argument text.
    void Parse(const std::u16string& moduleFileName, bool nameKnown, const std::u16string& arguments);

    bool InstallToolbar() const { return m_installToolbar; }
    bool ShowRegistration() const { return m_showRegistration; }
    bool Silent() const { return m_silent; }
    bool ToolbarOnClient() const { return m_toolbarOnClient; }
    bool SecureBrowsing() const { return m_secureBrowsing; }
    bool SecureBrowsingOnClient() const { return m_secureBrowsingOnClient; }
    bool OtherApplication() const { return m_otherApplication; }
    bool OtherApplicationOnClient() const { return m_otherApplicationOnClient; }
    bool HideInTray() const { return m_hideInTray; }
    bool SendHits() const { return m_sendHits; }
    bool DisplayDisclaimer() const { return m_displayDisclaimer; }
    bool AllowPopups() const { return m_allowPopups; }
    bool CheckWiFiDevice() const { return m_checkWiFiDevice; }
    bool CheckWindowsManagesWiFi() const { return m_checkWindowsManagesWiFi; }
    bool FailIfInstalled() const { return m_failIfInstalled; }
    int32_t Channel() const { return m_channel; }
    int32_t Campaign() const { return m_campaign; }
    int32_t Keyword() const { return m_keyword; }
    int32_t Creative() const { return m_creative; }
    int32_t LandingPage() const { return m_landingPage; }
    int32_t ToolbarDelay() const { return m_toolbarDelay; }
    int32_t SecureBrowsingDelay() const { return m_secureBrowsingDelay; }
    int32_t OtherApplicationDelay() const { return m_otherApplicationDelay; }
    bool GotBetter() const { return m_gotBetter; }
    bool NoToolbar() const { return m_noToolbar; }
    bool TagsFound() const { return m_tagsFound; }
    const std::u16string& CommandLine() const { return m_commandLine; }

private:
    void ReadTags(const std::u16string& name);
    void ReadSwitches(const std::u16string& lowered);
    void LogFlags() const;

    uint8_t m_installToolbar = 1;
    uint8_t m_showRegistration = 0;
    uint8_t m_silent = 0;
    uint8_t m_toolbarOnClient = 0;
    uint8_t m_secureBrowsing = 0;
    uint8_t m_secureBrowsingOnClient = 0;
    uint8_t m_otherApplication = 1;
    uint8_t m_otherApplicationOnClient = 0;
    uint8_t m_hideInTray = 0;
    uint8_t m_sendHits = 0;
    uint8_t m_displayDisclaimer = 1;
    uint8_t m_allowPopups = 1;
    uint8_t m_checkWiFiDevice = 0;
    uint8_t m_checkWindowsManagesWiFi = 0;
    uint8_t m_failIfInstalled = 0;
    int32_t m_channel = 0;
    int32_t m_campaign = 0;
    int32_t m_keyword = 0;
    int32_t m_creative = 0;
    int32_t m_landingPage = 0;
    int32_t m_toolbarDelay = 0;
    int32_t m_secureBrowsingDelay = 0;
    int32_t m_otherApplicationDelay = 0;
    uint8_t m_gotBetter = 0;
    uint8_t m_noToolbar = 0;
    uint8_t m_tagsFound = 0;
    std::u16string m_commandLine;
};
