// The trace dump files waiting in the log folder ("TraceDump000.dat" to
// "TraceDump009.dat"): indexed at start, handed to the engine lowest number
// first with their 9-byte header and content, and deleted once the server
// has acknowledged them. A file stays indexed, and is sent again, until it
// is acknowledged.
#pragma once

#include <map>

#include "CZuvoString.h"
#include "CommonApi.h"
#include "SLogReport.h"

class ILock;

class COMMON_API CCutDumpFiles {
public:
    static CCutDumpFiles& GetInstance();

    // Indexes every dump file of the log folder whose header can be read.
    bool Config();
    // The lowest indexed file's content (new[], the caller deletes it) with
    // its number, length and header (still owned by the index); null with a
    // null header when nothing is indexed. Null also when the file cannot be
    // read (it stays indexed), or when it is longer than a 16-bit length can
    // carry (it leaves the index and stays on disk, logged).
    unsigned char* SendFileToServer(unsigned char* number, unsigned short* length, SLogReport** header);
    // Erases the acknowledged file and forgets it.
    void HandleTransactionDone(unsigned short number);
    // The lowest indexed file's header, or null.
    SLogReport* LogExists();
    // Releases the lock; once.
    void Terminate();

private:
    CCutDumpFiles();
    ~CCutDumpFiles();
    CCutDumpFiles(const CCutDumpFiles&);
    CCutDumpFiles& operator=(const CCutDumpFiles&);

    SLogReport* GetHeaderFromFile(const WCHAR* path);
    unsigned char* GetFileContent(unsigned short number, unsigned short* length);
    void DeleteFileByIndex(unsigned short number);
    bool GetNextFileIndex(unsigned short* number);
    CZuvoString ComposeFileName(unsigned short number);
    void ClearIndex();

    std::map<unsigned short, SLogReport*> m_index;
    ILock* m_lock = nullptr;
    CZuvoString m_folder;
    bool m_terminated = false;
};
