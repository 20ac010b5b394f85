// ILogger over a file opened for appending. The file is made as every file
// of the product (0640: it holds gateway replies with their cookies) and is
// bounded as the trace log is: once it holds MAX_LOG_BYTES, it becomes the
// backup (its path with ".bak" appended, replacing the one before) and a new
// log starts.
#pragma once

#include <cstdint>
#include <string>

#include "ILogger.h"

class HOTSPOTGATE_API ZuvoLogger : public ILogger {
public:
    static constexpr uint64_t MAX_LOG_BYTES = 1024 * 1024;

    ZuvoLogger();
    ~ZuvoLogger() override;
    ZuvoLogger(const ZuvoLogger&) = delete;
    ZuvoLogger& operator=(const ZuvoLogger&) = delete;

    // path: 8-bit, a Windows or a host path.
    bool Open(const std::string& path) override;
    void SetEnabled(int enabled) override;
    void Write(const std::string& line) override;

private:
    void Close();
    // Holding the writers' lock: the descriptor names the file now at the
    // path (another logger may have rotated it away), and the file has room
    // for bytes more, rotating it first when not.
    bool Prepare(size_t bytes);

    int m_fd = -1;
    std::string m_hostPath;
    int m_bEnabled = 0;
    bool m_bOpen = false;
};
