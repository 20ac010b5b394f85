// Writes the raw headers and bodies of classification fetches, per access
// point and stage (1 test page, 2 followed redirect), into the captive dump
// ini file that is later uploaded for analysis. One per process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "HotspotGateApi.h"

class ILock;
class IConfFile;
#include "ICaptiveDumpList.h"

class HOTSPOTGATE_API CPortalDumpCollector {
public:
    // A dump file larger than this takes no more pages.
    static constexpr uint32_t MAX_DUMP_FILE_BYTES = 200000;

    // Bound to path; list may be null (nothing remembered across runs).
    CPortalDumpCollector(const std::u16string& path, std::unique_ptr<ICaptiveDumpList> list);
    ~CPortalDumpCollector();
    CPortalDumpCollector(const CPortalDumpCollector&) = delete;
    CPortalDumpCollector& operator=(const CPortalDumpCollector&) = delete;

    // The process-wide collector, made on first use from the data folder's
    // "CaptiveDump\CaptiveDump.ini".
    static CPortalDumpCollector& Instance();
    // Ends the process-wide collector (saving its list) so that the next use
    // starts a new one: for a process whose data folder changed, and for the
    // list the data store provides.
    static void Restart(std::unique_ptr<ICaptiveDumpList> list = nullptr);

    void Dump(int16_t stage, const std::string& bssid, const std::string& ssid, const std::string& headers,
              const std::string& body);
    // The highest stage written for the BSSID; 0 when none.
    int16_t DumpedStage(const std::string& bssid);

    // Each value of the dump file (SSID, headers, body) is written on one
    // line: a backslash is written as "\\", a carriage return as "\r", a line
    // feed as "\n" and a zero byte as "\0"; every other byte stays as it is.
    // The encoded form of text, taking at most room characters (room is
    // reduced by what it takes; an escape is never cut in two).
    static std::u16string EncodeValue(const std::string& text, size_t& room);
    // Undoes EncodeValue for a value read back from the dump file.
    static std::string DecodeValue(const std::string& value);

private:
    void Load();
    void Save();

    std::map<std::u16string, int16_t> m_dumped;
    bool m_bChanged = false;
    ILock* m_pLock = nullptr;
    IConfFile* m_pConfFile = nullptr;
    std::u16string m_path;
    std::unique_ptr<ICaptiveDumpList> m_list;
};
