// The outside test program's log: numbered, time-stamped lines in an ini
// file "Zuvo<test name>Output.log" of a folder it names, section "Test",
// keys "0", "1", ... in writing order. A start banner opens the log and an
// end banner closes it when the object is destroyed at exit.
#pragma once

#include "CZuvoString.h"
#include "VariantKitApi.h"

class IConfFile;

namespace zuvo {

class VARIANTKIT_API CZuvoTesterFile {
public:
    static CZuvoTesterFile& GetInstance();
    // Writes the end banner when initialised.
    virtual ~CZuvoTesterFile();

    // Starts the log afresh (erasing an earlier one) and writes the start
    // banner; the line counter keeps running across calls. False when no
    // ini-file object can be made.
    bool Init(const CZuvoString& folder, const CZuvoString& testName);
    // Writes "<time>: <line>" under the next line number.
    void Write(const CZuvoString& line);

private:
    CZuvoTesterFile();
    CZuvoTesterFile(const CZuvoTesterFile&) = delete;
    CZuvoTesterFile& operator=(const CZuvoTesterFile&) = delete;

    IConfFile* m_conf = nullptr;
    CZuvoString m_testName;
    int m_counter = 0;
    bool m_init = false;
};

}  // namespace zuvo
