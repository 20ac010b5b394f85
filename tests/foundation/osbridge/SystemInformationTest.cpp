#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CClassFactory.h"
#include "CSystemInformation.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "platform/Text.h"

namespace {

// The record is made once per process, so each machine runs in a child that
// writes what it saw into a report file.
ZUVO_CHILD_ROLE(system_information) {
    IBaseInt* made = CClassFactory::GetInterface(EInterfaceType::SystemInformation);
    auto* info = dynamic_cast<ISystemInformation*>(made);
    if (!info) return 2;
    std::ofstream out(args.at(0), std::ios::binary);
    char edition[8] = {};
    info->GetOsEdition(edition);
    out << info->GetOsMajorVersion() << "." << info->GetOsMinorVersion() << "." << info->GetOsBuild() << "|" << edition
        << "|" << info->IsWindowsVista() << "|" << info->GetServicePack() << "|"
        << zuvo::text::ToUtf8(info->GetServicePackStr()) << "|" << info->GetLanguage() << "|" << info->GetPlatform()
        << "|" << info->GetOsRevision() << "\n";
    WCHAR header[512];
    DWORD length = 0;
    if (!CSystemInformation::GetIdentityHeader(length, header)) return 3;
    out << zuvo::text::ToUtf8(std::u16string(header, length));
    info->SetCNC(42);
    if (!CSystemInformation::GetIdentityHeader(length, header)) return 4;
    out << zuvo::text::ToUtf8(std::u16string(header, length));
    delete made;
    return 0;
}

class SystemInformation : public zuvo::test::MachineRootTest {
protected:
    // Runs a machine with the given profile lines; returns the report.
    std::string Run(const std::string& profile) {
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/profile.ini") << "[Identity]\r\n" << profile;
        std::string report = m_root.Path() + "/report";
        zuvo::test::ChildProcess child("system_information", {report});
        EXPECT_EQ(child.Wait(), 0);
        std::ifstream in(report, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SystemInformation, TheIdentityLineOfXpSp3MatchesByteForByte) {
    std::string report = Run(
        "MajorVersion=5\r\nMinorVersion=1\r\nBuildNumber=2600\r\nServicePack=Service Pack 3\r\nLanguage=1033\r\n"
        "ProcessorName=Test CPU\r\n");
    std::string line =
        "User-Agent: Zuvo XP, SW-Version: 3.9.3.0, SubType: PC, OS: XP Service Pack 3, Platform: NA, "
        "Manufacturer: NA, DeviceModel: NA, Language: 1033, CNC: ";
    EXPECT_EQ(report, "5.1.2600|XP|0|3|Service Pack 3|1033|1|0\n" + line + "0\r\n" + line + "42\r\n");
}

TEST_F(SystemInformation, MachinesAndProcessors) {
    struct Case {
        const char* profile;
        std::string firstLine;
    } cases[] = {
        // No profile at all: Windows 7 SP1; the name "NA".
        {"", "6.1.7601|NA|1|1|Service Pack 1|1033|"},
        {"MajorVersion=5\r\nMinorVersion=1\r\nServicePack=Service Pack 2\r\nProcessorName=Intel(R) Atom(TM) CPU "
         "N270\r\n",
         "5.1.7601|XP|0|2|Service Pack 2|1033|500|0"},
        {"MajorVersion=5\r\nMinorVersion=2\r\nServicePack=\r\nLanguage=1031\r\n", "5.2.7601|XPx64|0|0||1031|1|0"},
        {"MajorVersion=6\r\nMinorVersion=0\r\nServicePack=SP9\r\nProcessorName=atom lower case\r\n",
         "6.0.7601|VISTA|1|0|SP9|1033|1|0"},
    };
    for (const auto& c : cases) {
        zuvo::test::MachineRoot root;  // a fresh machine per case
        std::filesystem::create_directories(root.Path() + "/machine");
        std::ofstream(root.Path() + "/machine/profile.ini") << "[Identity]\r\n" << c.profile;
        std::string report = root.Path() + "/report";
        zuvo::test::ChildProcess child("system_information", {report});
        ASSERT_EQ(child.Wait(), 0);
        std::ifstream in(report);
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first.substr(0, c.firstLine.size()), c.firstLine) << c.profile;
    }
}

}  // namespace
