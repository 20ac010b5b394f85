#include "TraceWatch.h"

#include <chrono>
#include <thread>

namespace zuvo::test {

namespace {
bool PastDeadline(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::steady_clock::now() >= deadline;
}
}  // namespace

bool TraceWatch::Matches(const SParsedRecord& record, const TraceKey& key) {
    if (record.header.size() != 8) return false;
    if (std::stoul(record.header[3], nullptr, 16) != key.module) return false;
    if (record.FileId() != key.fileId || record.MessageId() != key.messageId) return false;
    return !key.payload || record.payload == *key.payload;
}

void TraceWatch::Take() {
    for (const std::string& text : CLoggerProbe::TakeRecords()) m_records.push_back(SParsedRecord::Parse(text));
}

size_t TraceWatch::Find(const TraceKey& key, size_t from) const {
    for (size_t i = from; i < m_records.size(); ++i)
        if (Matches(m_records[i], key)) return i + 1;
    return 0;
}

bool TraceWatch::WaitFor(const TraceKey& key, int timeoutMs) { return WaitForSequence({key}, timeoutMs); }

bool TraceWatch::WaitForSequence(const std::vector<TraceKey>& keys, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Take();
        size_t at = 0;
        bool all = true;
        for (const TraceKey& key : keys) {
            at = Find(key, at);
            if (at == 0) {
                all = false;
                break;
            }
        }
        if (all) return true;
        if (PastDeadline(deadline)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool TraceWatch::Seen(const TraceKey& key) {
    Take();
    return Find(key, 0) != 0;
}

size_t TraceWatch::Count(const TraceKey& key) {
    Take();
    size_t n = 0;
    for (const SParsedRecord& record : m_records) n += Matches(record, key) ? 1 : 0;
    return n;
}

const std::vector<SParsedRecord>& TraceWatch::Records() {
    Take();
    return m_records;
}

void TraceWatch::Clear() {
    Take();
    m_records.clear();
}

}  // namespace zuvo::test
