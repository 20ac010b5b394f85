#include "CZuvoTesterFile.h"

#include "CClassFactory.h"
#include "IConfFile.h"
#include "NFileOpers.h"
#include "NTimeMan.h"
#include "TesterSupport.h"

namespace zuvo {

namespace {
constexpr const WCHAR* kSection = u"Test";
constexpr const WCHAR* kStartBanner = u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxx START xxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
constexpr const WCHAR* kEndBanner = u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxx END xxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
}  // namespace

CZuvoTesterFile& CZuvoTesterFile::GetInstance() {
    static CZuvoTesterFile instance;
    return instance;
}

CZuvoTesterFile::CZuvoTesterFile() = default;

CZuvoTesterFile::~CZuvoTesterFile() {
    if (m_init) Write(kEndBanner);
    delete m_conf;
}

bool CZuvoTesterFile::Init(const CZuvoString& folder, const CZuvoString& testName) {
    m_testName = testName;
    IBaseInt* made = CClassFactory::GetInterface(EInterfaceType::ConfFile);
    auto* conf = dynamic_cast<IConfFile*>(made);
    if (!conf) {
        delete made;
        return false;
    }
    // A later Init starts a new log; the object of the earlier one goes.
    delete m_conf;
    m_conf = conf;
    CZuvoString path(folder);
    path += u"\\Zuvo";
    path += testName;
    path += u"Output.log";
    NFileOpers::EraseFile(path);
    m_conf->SetConfFileName(path);
    m_init = true;
    Write(kStartBanner);
    return true;
}

void CZuvoTesterFile::Write(const CZuvoString& line) {
    if (!m_init) {
        tester::Print(u"ERROR: Not init\n");
        return;
    }
    WCHAR now[257] = {};
    NTimeMan::GetCurrTimeAsString(now);
    CZuvoString value(now);
    value += u": ";
    value += line;
    CZuvoString key = CZuvoString::FromInt(m_counter++);
    if (!m_conf->Write(kSection, key, value)) {
        CZuvoString message(u"ERROR: Failed to write [");
        message += value;
        message += u"]\n";
        tester::Print(message);
    }
}

}  // namespace zuvo
