#include "CZuvoTesterConf.h"

#include <memory>

#include "CClassFactory.h"
#include "IZuvoXml.h"
#include "TesterSupport.h"

namespace zuvo {

namespace {
constexpr const WCHAR* kFileName = u"\\ZuvoTester.xml";
constexpr const WCHAR* kIterations = u"//ZuvoTester/IterationNum";
constexpr const WCHAR* kSleepTime = u"//ZuvoTester/SleepTime";
constexpr const WCHAR* kSilentMode = u"//ZuvoTester/SilentMode";
constexpr const WCHAR* kScriptInput = u"//ZuvoTester/ScriptInput";
}  // namespace

CZuvoTesterConf& CZuvoTesterConf::GetInstance() {
    static CZuvoTesterConf instance;
    return instance;
}

CZuvoTesterConf::CZuvoTesterConf() = default;
CZuvoTesterConf::~CZuvoTesterConf() = default;

bool CZuvoTesterConf::Init(const CZuvoString& folder) {
    std::unique_ptr<IZuvoXml> xml(dynamic_cast<IZuvoXml*>(CClassFactory::GetInterface(EInterfaceType::Xml)));
    if (!xml) {
        tester::Print(u"ERROR: Failed to create parser\n");
        return false;
    }
    CZuvoString path(folder);
    path += kFileName;
    if (!xml->ParseFile(path)) {
        CZuvoString message(u"ERROR: Failed to get the parse the file [");
        message += path;
        message += u"]\n";
        tester::Print(message);
        return false;
    }
    // Each value is stored as soon as it is read, so a missing later value
    // leaves the earlier ones in place.
    CZuvoString value;
    auto read = [&](const WCHAR* xpath) {
        if (xml->GetElementText(xpath, &value)) return true;
        CZuvoString message(u"ERROR: Failed to get the element by the xpath [");
        message += xpath;
        message += u"]\n";
        tester::Print(message);
        return false;
    };
    if (!read(kIterations)) return false;
    m_iterations = CZuvoString::ToInt(value);
    if (!read(kSleepTime)) return false;
    m_sleepTime = CZuvoString::ToLong(value);
    if (!read(kSilentMode)) return false;
    m_silentMode = CZuvoString::ToBool(value);
    if (!read(kScriptInput)) return false;
    m_scriptInput = value;
    m_init = true;
    return true;
}

bool CZuvoTesterConf::GetConfInfo(int* iterations, LONG* sleepTime, bool* silentMode, CZuvoString* scriptInput) {
    if (!m_init) {
        tester::Print(u"ERROR: Not init\n");
        return false;
    }
    if (iterations) *iterations = m_iterations;
    if (sleepTime) *sleepTime = m_sleepTime;
    if (silentMode) *silentMode = m_silentMode;
    if (scriptInput) *scriptInput = m_scriptInput;
    return true;
}

}  // namespace zuvo
