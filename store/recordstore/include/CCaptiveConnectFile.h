// The captive-portal URL list of the desktop application's captive-connect
// support: pairs of portal name and URL, in the encrypted ini file
// "ZuvoCaptive.inf" of the data folder. Holds nothing between calls; callers
// serialise their calls with their own lock.
#pragma once

#include <list>
#include <vector>

#include "CPrefFile.h"
#include "RecordStoreApi.h"
#include "SHotspotGate.h"

class RECORDSTORE_API CCaptiveConnectFile : public CPrefFile {
public:
    static const WCHAR* const FILE_NAME;   // "ZuvoCaptive.inf"
    static const WCHAR* const PLAIN_NAME;  // "ZuvoCaptive.inf.enc"
    static const WCHAR* const SECTION;     // "HotspotGateUrls"

    CCaptiveConnectFile();
    CCaptiveConnectFile(const CCaptiveConnectFile& other) = default;
    CCaptiveConnectFile& operator=(const CCaptiveConnectFile& other) = default;
    virtual ~CCaptiveConnectFile();

    // Empties list, then fills it from the file; an entry without a name or
    // URL is not loaded.
    void Load(std::list<SHotspotGate>* list);
    // Replaces the file with the list. An entry whose name cannot be an ini
    // key of its own (empty, "=", line breaks, or one of the list's own
    // index keys) or whose URL has a line break is not written.
    void Save(const std::list<SHotspotGate>& list);
    bool IsFileExist();

private:
    void SetPrefsPath();
    // The entries of the decrypted file, read in one pass over its content.
    void ReadList(const std::vector<BYTE>& plain, std::list<SHotspotGate>* list);
};
