/*
 * Gathers facts about the system and processor once per process and serves them to every
 * CSystemInformation object. The first call to reach TheRecord fills the shared record; later
 * calls just read it. Only the CNC number changes afterwards, through SetCNC, and
 * GetIdentityHeader puts it with the other facts into a User-Agent line. Both take the record's
 * lock, while the plain getters need none.
 */
#include "CSystemInformation.h"

#include <cstring>
#include <mutex>
#include <string>

#include "CRegProp.h"
#include "platform/Format.h"
#include "platform/SystemInfo.h"

ISystemInformation::~ISystemInformation() = default;

namespace {

// The software version the identity line reports.
constexpr const WCHAR* kSoftwareVersion = u"3.9.3.0";
// A processor of this family gets the low-power class.
constexpr const WCHAR* kLowPowerProcessor = u"Atom";
constexpr DWORD kLowPowerClass = 500;
constexpr DWORD kOtherClass = 1;
constexpr const WCHAR* kProcessorKey = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
// Characters of the caller's identity buffer.
constexpr size_t kHeaderChars = 512;

// The one record every CSystemInformation reads.
struct Record {
    std::mutex lock;  // guards cnc and the identity line
    DWORD cnc = 0;
    bool ready = false;
    DWORD major = 0, minor = 0, build = 0, platformId = 0;
    WCHAR servicePack[128] = {};
    WORD language = 0;
    DWORD processorClass = kOtherClass;
};

Record& TheRecord() {
    static Record record;
    static std::once_flag once;
    // Other threads wait here until the record is filled, which is why its fixed fields can then
    // be read without the lock. The fill is not tried again: if the version query fails, ready
    // stays false and the numbers stay 0 for the life of the process.
    std::call_once(once, [] {
        OSVERSIONINFOEXW info{};
        // The call tells the structure's variant by this size, so it must be set beforehand.
        info.dwOSVersionInfoSize = sizeof info;
        if (!GetVersionExW(&info)) return;
        record.major = info.dwMajorVersion;
        record.minor = info.dwMinorVersion;
        record.build = info.dwBuildNumber;
        record.platformId = info.dwPlatformId;
        std::memcpy(record.servicePack, info.szCSDVersion, sizeof record.servicePack);
        record.servicePack[127] = 0;
        record.language = GetUserDefaultLangID();
        CRegProp machine(true);
        WCHAR name[256] = {};
        // The null default keeps ReadS from storing a value when the name is missing; the class
        // then stays kOtherClass.
        if (machine.ReadS(kProcessorKey, u"ProcessorNameString", name, 256, nullptr) &&
            std::u16string_view(name).find(kLowPowerProcessor) != std::u16string_view::npos)
            record.processorClass = kLowPowerClass;
        record.ready = true;
    });
    return record;
}

// Any version not listed gives "NA": 6.1 and 10.0, for example.
const char* OsName(const Record& r) {
    if (r.major == 5 && r.minor == 1) return "XP";
    if (r.major == 5 && r.minor == 2) return "XPx64";
    if (r.major == 6 && r.minor == 0) return "VISTA";
    return "NA";
}

}  // namespace

CSystemInformation::CSystemInformation() = default;
CSystemInformation::~CSystemInformation() = default;

// The number is shared by all objects, and is dropped if the record could not be filled.
void CSystemInformation::SetCNC(DWORD cnc) {
    Record& r = TheRecord();
    if (!r.ready) return;
    std::lock_guard<std::mutex> g(r.lock);
    r.cnc = cnc;
}

// True for 6.0 and everything later, unlike OsName, which gives "VISTA" for 6.0 alone.
bool CSystemInformation::IsWindowsVista() { return TheRecord().major >= 6; }
DWORD CSystemInformation::GetOsMajorVersion() { return TheRecord().major; }
DWORD CSystemInformation::GetOsMinorVersion() { return TheRecord().minor; }
DWORD CSystemInformation::GetOsBuild() { return TheRecord().build; }
DWORD CSystemInformation::GetOsRevision() { return 0; }

// The buffer's size is not passed: it needs 6 bytes for the longest names, "VISTA" and "XPx64",
// with the terminator.
void CSystemInformation::GetOsEdition(char* buffer) {
    if (!buffer) return;
    const char* name = OsName(TheRecord());
    std::memcpy(buffer, name, std::strlen(name) + 1);
}

WORD CSystemInformation::GetLanguage() { return TheRecord().language; }

// Takes the digits after the marker up to the first other character: "Service Pack 3" gives 3, and
// a text without the marker gives 0.
DWORD CSystemInformation::GetServicePack() {
    std::u16string_view text = TheRecord().servicePack;
    std::u16string_view marker = u"Service Pack ";
    size_t at = text.find(marker);
    if (at == text.npos) return 0;
    DWORD n = 0;
    for (WCHAR c : text.substr(at + marker.size())) {
        if (c < u'0' || c > u'9') break;
        n = n * 10 + static_cast<DWORD>(c - u'0');
    }
    return n;
}

// Gives the processor class, 500 or 1, not the platform id of the version query.
DWORD CSystemInformation::GetPlatform() { return TheRecord().processorClass; }
// Points into the shared record, so the caller must not free it.
const WCHAR* CSystemInformation::GetServicePackStr() { return TheRecord().servicePack; }

// The buffer must hold kHeaderChars characters, as its size is not passed. On success length is
// the count without the terminator; on failure neither argument is written.
bool CSystemInformation::GetIdentityHeader(DWORD& length, WCHAR* buffer) {
    Record& r = TheRecord();
    if (!r.ready || !buffer) return false;
    std::lock_guard<std::mutex> g(r.lock);
    std::u16string os = ZuvoStrFormatW(u"%S", OsName(r));
    std::u16string line = u"User-Agent: Zuvo " + os;
    line += u", SW-Version: ";
    line += kSoftwareVersion;
    // On 5.1 with its third service pack this part reads "OS: XP Service Pack 3".
    line += u", SubType: PC, OS: " + os + u" " + r.servicePack;
    line += u", Platform: NA, Manufacturer: NA, DeviceModel: NA, ";
    line += ZuvoStrFormatW(u"Language: %u", static_cast<unsigned>(r.language));
    line += ZuvoStrFormatW(u", CNC: %u", r.cnc);
    // Ends the line as HTTP headers end, so it can stand in a header block as it is.
    line += u"\r\n";
    // A line of 511 characters still fits with its terminator; one of 512 is refused whole, not
    // cut.
    if (line.size() >= kHeaderChars) return false;
    std::char_traits<char16_t>::copy(buffer, line.c_str(), line.size() + 1);
    length = static_cast<DWORD>(line.size());
    return true;
}
