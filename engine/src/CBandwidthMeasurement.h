// The download rate of a connection with verified internet: once per
// connection a thread of its own ("MeasureBWThread") fetches the large test
// file from the service's download server; the rate goes to the internet
// detector's state, where the bandwidth query reads it, and the result waits
// here until the HTTP handler records it in the usage statistics. The
// verification checks feed the same rate rule with their own responses.
//
// Two measurements may overlap (a new connection while the last download
// still runs): they take turns on the one web client, and a measurement
// that was reset or started again since never writes the result of the
// newer one.
#pragma once

#include "platform/WinTypes.h"

class CBandwidthMeasurement {
public:
    // The result before a measurement ended.
    static constexpr int RESULT_NONE = -10;
    // The measurement failed or was abandoned.
    static constexpr int RESULT_FAILED = -1;
    // Shorter downloads say nothing about the rate.
    static constexpr DWORD MIN_RATE_LENGTH = 100000;

    // Begins the measurement thread; a thread that cannot be started is
    // traced and leaves the result at RESULT_NONE.
    static void StartBandwidth();
    static void ResetBandwidth();
    // False while there is no result; otherwise the rate in bits per second,
    // or RESULT_FAILED.
    static bool ReadBandwidth(int& out);
    // The rate rule on a download that began at startMs (milliseconds since
    // boot) and reported length bytes: stored in the internet detector's
    // state when it says something (below).
    static void RateFromDownload(DWORD startMs, DWORD length);
    // The rule alone: false (nothing to store) for a length below
    // MIN_RATE_LENGTH or an elapsed time of 0; otherwise the rate in bits
    // per second.
    static bool RateOf(DWORD elapsedMs, DWORD length, float& rate);
    // GET of path from host:port through the shared web client, then the
    // rate rule on what came back.
    static void DownloadTestFile(const WCHAR* host, const WCHAR* path, WORD port);

private:
    static void MeasureThread(void* generation);
};
