// The names of the portal-page dumps the captive-portal client has already
// written, in the encrypted ini file "ZuvoCaptiveDump.inf" of the data
// folder. Holds nothing between calls.
#pragma once

#include <list>

#include "CPrefFile.h"
#include "CZuvoString.h"
#include "RecordStoreApi.h"

class RECORDSTORE_API CCaptiveDump : public CPrefFile {
public:
    static const WCHAR* const FILE_NAME;   // "ZuvoCaptiveDump.inf"
    static const WCHAR* const PLAIN_NAME;  // "ZuvoCaptiveDump.inf.enc"
    static const WCHAR* const SECTION;     // "CaptiveDump"

    CCaptiveDump();
    CCaptiveDump(const CCaptiveDump& other) = default;
    CCaptiveDump& operator=(const CCaptiveDump& other) = default;
    virtual ~CCaptiveDump();

    // Empties list, then fills it from the file.
    void Load(std::list<CZuvoString>* list);
    // Replaces the file with the list; names with line breaks are not written.
    void Save(const std::list<CZuvoString>& list);
    bool IsFileExist();

private:
    void SetPrefsPath();
    void ReadFile(std::list<CZuvoString>* list);
};
