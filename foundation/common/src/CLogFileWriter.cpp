#include "CLogFileWriter.h"

#include <unistd.h>

#include <vector>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "IBinaryFile.h"
#include "IMutex.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "platform/SafeOpen.h"

namespace {

// Every process that appends to the log takes it around each append and
// rotation.
constexpr const WCHAR* LOG_FILE_MUTEX_NAME = u"ZuvoLogFileSync";
// Bytes moved per read while the log is copied to its backup, and read
// per step while the end of a partial batch is looked for.
constexpr DWORD COPY_CHUNK_SIZE = 64 * 1024;
// Ends every record in the file.
constexpr unsigned char RECORD_END = 0xAC;
// A partial batch is never longer than a batch.
constexpr DWORD MAX_PARTIAL_BYTES = static_cast<DWORD>(CLogFileWriter::MAX_BATCH_BYTES +
                                                       CLogFileWriter::MAX_RECORD_BYTES);

// The service's user (root or the machine root's owner) logs in the data
// folder; a desktop process, a member of the product's group who cannot
// write there, logs in the user's own folder. Empty when that is refused.
CZuvoString LogFolder() {
    const uid_t self = geteuid();
    if (self == 0 || self == zuvo::safeopen::RootOwner())
        return CZuvoString(NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME));
    return CZuvoString(NFileOpers::GetUserFullPath(NCommonExports::LOGS_FOLDER_NAME));
}

CZuvoString InFolder(const CZuvoString& folder, const WCHAR* name) {
    return CZuvoString(NFileOpers::CombinePath(folder.c_str(), name));
}

}  // namespace

CLogFileWriter::CLogFileWriter()
    : m_mutex(nullptr), m_file(static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile))) {}

CLogFileWriter::~CLogFileWriter() {
    delete m_file;
    delete m_mutex;
}

bool CLogFileWriter::IsOpen() const { return m_file && m_file->IsValid(); }

bool CLogFileWriter::Open(bool previousRunCrashed) {
    if (!m_file) return false;
    // The named mutex lives in the machine's run folder: it is made when the
    // logger is configured, not when the first trace call finds tracing off.
    if (!m_mutex) {
        m_mutex = static_cast<IMutex*>(CClassFactory::GetInterface(EInterfaceType::Mutex));
        if (m_mutex && !m_mutex->Create(LOG_FILE_MUTEX_NAME)) {
            delete m_mutex;
            m_mutex = nullptr;
        }
    }
    // Without it, appends of two processes could overwrite each other.
    if (!m_mutex) return false;
    CZuvoString folder(LogFolder());
    if (folder.IsEmpty()) return false;
    NFileOpers::CreateFolder(folder.c_str());
    m_logPath = InFolder(folder, NCommonExports::DEF_CLIENT_LOG_FILE_NAME);
    m_backupPath = InFolder(folder, NCommonExports::BAK_CLIENT_LOG_FILE_NAME);
    m_crashPath = InFolder(folder, NCommonExports::LOG_CLIENT_FILE_CRASH_NAME);
    m_crashBackupPath = InFolder(folder, NCommonExports::BAK_LOG_CLIENT_FILE_CRASH_NAME);

    NFileOpers::EraseFile(m_crashPath.c_str());
    NFileOpers::EraseFile(m_crashBackupPath.c_str());
    if (previousRunCrashed) {
        NFileOpers::RenameFile(m_logPath.c_str(), m_crashPath.c_str());
        NFileOpers::RenameFile(m_backupPath.c_str(), m_crashBackupPath.c_str());
    }

    CAutoLock hold(m_mutex);
    // Open the log as it is, never truncating what another process is
    // appending to. A missing log is first created empty: a created file only
    // takes its name when it is closed, and every process must append to
    // the one file of that name.
    // Read as well as write: the end of the log is checked for a partial
    // record before each append.
    if (m_file->Create(m_logPath.c_str(), EAccessReadWrite, EOpenExisting, true)) return true;
    if (m_file->Create(m_logPath.c_str(), EAccessWrite, EOpenCreate, true)) m_file->Close();
    return m_file->Create(m_logPath.c_str(), EAccessReadWrite, EOpenExisting, true);
}

void CLogFileWriter::Append(const std::string& batch) {
    if (batch.empty() || !IsOpen()) return;
    CAutoLock hold(m_mutex);
    RotateIfNeeded();
    DWORD end = m_file->MoveToEndOfFile();
    if (end != m_endAfterAppend) end = CutPartialRecord(end);
    m_file->MoveFilePtr(static_cast<LONG>(end));
    m_file->Write(batch.data(), static_cast<DWORD>(batch.size()));
    const DWORD expected = end + static_cast<DWORD>(batch.size());
    m_endAfterAppend = m_file->GetPosition() == expected ? expected : NO_END;
}

DWORD CLogFileWriter::CutPartialRecord(DWORD size) {
    if (size == 0) return 0;
    unsigned char last = 0;
    m_file->MoveFilePtr(static_cast<LONG>(size - 1));
    if (m_file->Read(&last, 1) != 1 || last == RECORD_END) return size;
    // Back to the last end mark (or the start of the log), at most a
    // batch's length back.
    std::vector<unsigned char> chunk(COPY_CHUNK_SIZE);
    const DWORD floor = size > MAX_PARTIAL_BYTES ? size - MAX_PARTIAL_BYTES : 0;
    DWORD cut = NO_END;
    for (DWORD stop = size; stop > floor && cut == NO_END;) {
        const DWORD start = stop - floor > COPY_CHUNK_SIZE ? stop - COPY_CHUNK_SIZE : floor;
        m_file->MoveFilePtr(static_cast<LONG>(start));
        if (m_file->Read(chunk.data(), stop - start) != stop - start) return size;
        for (DWORD i = stop - start; i > 0 && cut == NO_END; --i)
            if (chunk[i - 1] == RECORD_END) cut = start + i;
        stop = start;
    }
    if (cut == NO_END && floor == 0) cut = 0;
    // A partial batch begins with a record's header, a hexadecimal time
    // stamp. Anything else is not a batch of ours: it is kept and closed
    // with an end mark, so that the next record stays apart.
    unsigned char first = 0;
    if (cut != NO_END) {
        m_file->MoveFilePtr(static_cast<LONG>(cut));
        if (m_file->Read(&first, 1) == 1 && ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')))
            return m_file->SetSize(cut) ? cut : size;
    }
    m_file->MoveFilePtr(static_cast<LONG>(size));
    m_file->Write(&RECORD_END, 1);
    return m_file->GetPosition() == size + 1 ? size + 1 : size;
}

void CLogFileWriter::SetMaxSize(DWORD bytes) {
    CAutoLock hold(m_mutex);
    m_maxSize = bytes;
    RotateIfNeeded();
}

void CLogFileWriter::RotateIfNeeded() {
    if (!IsOpen() || m_file->GetSize() <= m_maxSize) return;
    m_file->FlushToDisk();
    CopyLogToBackup();
    m_file->SetSize(0);
}

void CLogFileWriter::CopyLogToBackup() {
    // Read through a shared handle of our own: the log stays open for
    // writing here and in the other processes while it is copied. The
    // backup is written whole and replaces the old one when it is closed.
    IBinaryFile* source = static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile));
    IBinaryFile* backup = static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile));
    if (source && backup && source->Create(m_logPath.c_str(), EAccessRead, EOpenExisting, true) &&
        backup->Create(m_backupPath.c_str(), EAccessWrite, EOpenCreate, false)) {
        std::vector<unsigned char> chunk(COPY_CHUNK_SIZE);
        while (DWORD n = source->Read(chunk.data(), COPY_CHUNK_SIZE)) backup->Write(chunk.data(), n);
    }
    delete backup;
    delete source;
}
