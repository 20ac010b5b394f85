// Test access to the trace logger's record path: tracing switched on without
// a log file, so that the records a component writes can be taken from the
// logger's queue and checked field by field.
#pragma once

#include <string>
#include <vector>

#include "CLogger.h"

class CLoggerProbe {
public:
    // Tracing on, records kept in the queue until taken.
    static void StartCapture() {
        CLogger& logger = CLogger::GetInstance();
        Drop();
        logger.m_configured = true;
        logger.m_enabled = true;
    }
    static void StopCapture() {
        CLogger& logger = CLogger::GetInstance();
        logger.m_configured = false;
        logger.m_enabled = false;
        Drop();
    }
    static void SetFlags(bool configured, bool enabled) {
        CLogger::GetInstance().m_configured = configured;
        CLogger::GetInstance().m_enabled = enabled;
    }
    // The queued records, in order, as the file would hold them.
    static std::vector<std::string> TakeRecords() {
        std::vector<std::string> records;
        for (std::string text; CLogger::GetInstance().TakeRecord(text); text.clear()) records.push_back(text);
        return records;
    }
    static std::string Header(UINT64 ms, DWORD pid, DWORD tid, LogTraceModules module, unsigned fileId, unsigned line,
                              LogTraceDebugLevel level, unsigned messageId) {
        char text[CLogger::MAX_HEADER_CHARS + 1];
        size_t n = CLogger::BuildLogHeader(text, ms, pid, tid, module, fileId, line, level, messageId);
        return std::string(text, n);
    }

private:
    static void Drop() { TakeRecords(); }
};

// One record split into its fields: the eight header fields, the payload's
// fields (each ended by '|'), and whether it ended with the 0xAC mark.
struct SParsedRecord {
    std::vector<std::string> header;
    std::vector<std::string> payload;
    bool ended = false;

    static SParsedRecord Parse(const std::string& record) {
        SParsedRecord parsed;
        std::string body = record;
        if (!body.empty() && static_cast<unsigned char>(body.back()) == 0xAC) {
            parsed.ended = true;
            body.pop_back();
        }
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t bar; (bar = body.find('|', start)) != std::string::npos; start = bar + 1)
            fields.push_back(body.substr(start, bar - start));
        if (start != body.size()) fields.push_back(body.substr(start));  // an unterminated tail
        for (size_t i = 0; i < fields.size(); ++i) (i < 8 ? parsed.header : parsed.payload).push_back(fields[i]);
        return parsed;
    }
    unsigned MessageId() const {
        return header.size() == 8 ? static_cast<unsigned>(std::stoul(header[7], nullptr, 16)) : ~0u;
    }
    unsigned FileId() const {
        return header.size() == 8 ? static_cast<unsigned>(std::stoul(header[4], nullptr, 16)) : ~0u;
    }
    unsigned Level() const {
        return header.size() == 8 ? static_cast<unsigned>(std::stoul(header[6], nullptr, 16)) : ~0u;
    }
};
