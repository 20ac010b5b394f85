#include "CMessageQueue.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CBinaryFile.h"
#include "CCapUserMessageReq.h"
#include "CFileReplacement.h"
#include "ConductorTrace.h"
#include "NFileOpers.h"
#include "platform/FileApi.h"
#include "platform/WinError.h"

namespace {

constexpr unsigned FILE_ID = NConductorTrace::FILE_MESSAGE_QUEUE;

enum EMessageQueueTrace : unsigned {
    MSG_NO_FOLDER = 1,
    MSG_SAVE_FAILED = 2,
    MSG_LOAD_STOPPED = 3,
};

// The smallest record: its length and the fixed fields.
constexpr DWORD kMinMessageRecord = 4 + NCap::MESSAGE_RECORD_FIXED;

// Collects what the requests write, so that the whole file is replaced in
// one step.
class CMessageBytes : public IBinaryFile {
public:
    const std::string& Bytes() const { return m_bytes; }
    bool Create(const WCHAR*, EAccessType, EOpenType, bool) override { return true; }
    bool IsValid() override { return true; }
    void Close() override {}
    void Write(const void* data, DWORD bytes) override {
        if (data && bytes) m_bytes.append(static_cast<const char*>(data), bytes);
    }
    void FlushToDisk() override {}
    DWORD Read(void*, DWORD) override { return 0; }
    DWORD GetSize() override { return static_cast<DWORD>(m_bytes.size()); }
    bool SetSize(DWORD) override { return false; }
    DWORD MoveToEndOfFile() override { return GetSize(); }
    DWORD MoveFilePtr(LONG) override { return GetSize(); }
    DWORD GetPosition() override { return GetSize(); }
    DWORD ReadAndSwap32(DWORD*) override { return 0; }
    DWORD ReadAndSwap64(UINT64*) override { return 0; }
    DWORD GetLatModifiedTime() override { return 0; }

private:
    std::string m_bytes;
};

}  // namespace

CMessageQueue::CMessageQueue() : m_fileName(u"TxUserMessages.inf") {}

CMessageQueue::~CMessageQueue() { Free(); }

const WCHAR* CMessageQueue::FullPath() {
    // Only the user's own folder; nothing is read or written when it is
    // refused.
    m_fullPath = NFileOpers::GetUserFullPath(m_fileName.c_str());
    if (m_fullPath.empty()) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_NO_FOLDER, "%u|", static_cast<unsigned>(GetLastError()));
        return nullptr;
    }
    return m_fullPath.c_str();
}

void CMessageQueue::Free() {
    for (CCapUserMessageReq* message : m_messages) delete message;
    m_messages.clear();
}

void CMessageQueue::Add(CCapUserMessageReq* message) {
    if (!message) return;
    m_messages.push_back(message);
    Save();
}

void CMessageQueue::RemoveFirst() {
    if (m_messages.empty()) return;
    delete m_messages.front();
    m_messages.erase(m_messages.begin());
    Save();
}

bool CMessageQueue::Save() {
    const WCHAR* path = FullPath();
    if (!path) return false;
    if (m_messages.empty()) return NFileOpers::EraseFile(path);
    CMessageBytes bytes;
    const uint32_t count = static_cast<uint32_t>(m_messages.size());
    bytes.Write(&count, sizeof(count));
    for (const CCapUserMessageReq* message : m_messages) message->Store(&bytes);
    CFileReplacement file(path, FILE_ATTRIBUTE_NORMAL);
    const bool saved = file.IsValid() && file.Write(bytes.Bytes().data(), bytes.Bytes().size()) && file.Commit();
    if (!saved) CAP_TRACE(LOG_LEVEL_ERROR, MSG_SAVE_FAILED, "%u|", count);
    return saved;
}

void CMessageQueue::Load() {
    Free();
    const WCHAR* path = FullPath();
    if (!path || !NFileOpers::FileExists(path)) return;
    CBinaryFile file;
    if (!file.Create(path, EAccessRead, EOpenExisting, false)) return;
    uint32_t count = 0;
    if (file.Read(&count, sizeof(count)) == sizeof(count)) {
        // No more records than the file can hold, whatever its count says.
        const uint32_t fits = (file.GetSize() - sizeof(count)) / kMinMessageRecord;
        const uint32_t reads = std::min(count, fits);
        for (uint32_t i = 0; i < reads; ++i) {
            auto* message = new CCapUserMessageReq(&file);
            if (message->m_msgType == 0) {
                // A record cut short or damaged: what follows has lost its
                // start.
                CAP_TRACE(LOG_LEVEL_WARNING, MSG_LOAD_STOPPED, "%u|%u|", i, count);
                delete message;
                break;
            }
            m_messages.push_back(message);
        }
    }
    file.Close();
}

void CMessageQueue::Clear() {
    if (const WCHAR* path = FullPath()) NFileOpers::EraseFile(path);
    Free();
}
