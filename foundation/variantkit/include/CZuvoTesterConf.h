// The outside test program's configuration, read from "ZuvoTester.xml" in
// a folder it names: iteration count, sleep time, silent mode and script
// input. One object per process; messages for the person running the tests
// go to standard output.
#pragma once

#include "CZuvoString.h"
#include "VariantKitApi.h"

namespace zuvo {

class VARIANTKIT_API CZuvoTesterConf {
public:
    // The process-wide object, made on first call (the caller keeps to one
    // thread) and destroyed at exit.
    static CZuvoTesterConf& GetInstance();
    virtual ~CZuvoTesterConf();

    // Reads folder\ZuvoTester.xml: the texts of //ZuvoTester/IterationNum,
    // SleepTime, SilentMode ("1" is true, anything else false) and
    // ScriptInput. False (with a message) when the document cannot be made
    // or read or a value is missing; the values read before stay stored.
    bool Init(const CZuvoString& folder);
    // The four values; false (with "ERROR: Not init") before a successful Init.
    bool GetConfInfo(int* iterations, LONG* sleepTime, bool* silentMode, CZuvoString* scriptInput);

private:
    CZuvoTesterConf();
    CZuvoTesterConf(const CZuvoTesterConf&) = delete;
    CZuvoTesterConf& operator=(const CZuvoTesterConf&) = delete;

    bool m_init = false;
    int m_iterations = 0;
    LONG m_sleepTime = 0;
    bool m_silentMode = true;
    CZuvoString m_scriptInput;
};

}  // namespace zuvo
