// Waits for trace records of the process's logger in capture mode
// (LoggerProbe.h): a record by its module, source-file id, message id and,
// when given, its payload fields, or several records in order. Every record
// taken from the logger is kept, so a later question sees earlier records
// too. One per process: it empties the logger's queue.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "LoggerProbe.h"

namespace zuvo::test {

struct TraceKey {
    unsigned module = 0;
    unsigned fileId = 0;
    unsigned messageId = 0;
    // When set, the record's payload fields must be exactly these.
    std::optional<std::vector<std::string>> payload;
};

class TraceWatch {
public:
    // Polls the logger until a matching record is kept, or the deadline.
    bool WaitFor(const TraceKey& key, int timeoutMs = 20000);
    // The same for records in this order (others may come between).
    bool WaitForSequence(const std::vector<TraceKey>& keys, int timeoutMs = 20000);
    // Checks at once, after taking what the logger holds.
    bool Seen(const TraceKey& key);
    size_t Count(const TraceKey& key);
    // Every record kept so far, in order.
    const std::vector<SParsedRecord>& Records();
    // Forgets the records kept so far (the logger's queue is emptied first).
    void Clear();

    static bool Matches(const SParsedRecord& record, const TraceKey& key);

private:
    void Take();
    // The position after the first match at or after `from`, or 0 when none.
    size_t Find(const TraceKey& key, size_t from) const;

    std::vector<SParsedRecord> m_records;
};

}  // namespace zuvo::test
