// ILogger over a file opened for appending.
#pragma once

#include <fstream>

#include "ILogger.h"

class HOTSPOTGATE_API ZuvoLogger : public ILogger {
public:
    ZuvoLogger();
    ~ZuvoLogger() override;
    bool Open(const std::string& path) override;
    void SetEnabled(int enabled) override;
    void Write(const std::string& line) override;

private:
    std::ofstream m_stream;
    int m_bEnabled = 0;
    bool m_bOpen = false;
};
