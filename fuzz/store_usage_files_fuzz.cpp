// The statistics file and the client preferences' plain content are read
// back from the data folder: their readers must bound every count by the
// bytes present and stop cleanly at any damage. The first byte chooses the
// reader; the rest is the file's content.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CClientPrefs.h"
#include "CStatisticsDatabase.h"
#include "NFileOpers.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "support/FuzzRoot.h"

// Each input's records are dropped before it returns: libFuzzer takes a run
// that ends with more blocks allocated than freed for a possible leak and
// runs the whole leak check after it, which the records kept until the next
// input made of almost every run.
class CStatisticsDatabaseProbe {
public:
    static CStatisticsDatabase* Make() { return new CStatisticsDatabase(); }
    static void Clear(CStatisticsDatabase& statistics) { statistics.ClearData(); }
};

class CClientPrefsProbe {
public:
    static CClientPrefs* Make() { return new CClientPrefs(); }
    // As the file's reader does: the private access points are this
    // content's only.
    static void Parse(CClientPrefs& prefs, const std::vector<BYTE>& plain) {
        prefs.ClearPrivateAPMap();
        prefs.Parse(plain);
        prefs.ClearPrivateAPMap();
    }
};

namespace {
std::string g_statisticsHostPath;
CStatisticsDatabase* g_statistics = nullptr;
CClientPrefs* g_prefs = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zuvo::fuzz::FuzzRoot::Path();
    // The preferences' reader stores the client number it read in the
    // machine hive: in memory here, so that an input costs no commit to the
    // disk and no copy of the hive by the registry's publishing thread
    // (whose blocks, freed after the input returned, also made libFuzzer
    // take the input for a possible leak and run the whole leak check).
    if (!zuvo::registry::UseMemoryMachineHive()) std::abort();
    std::u16string path = NFileOpers::GetFullPath(pszStatisticsFileName);
    zuvo::fs::ToHostPath(path.c_str(), g_statisticsHostPath);
    g_statistics = CStatisticsDatabaseProbe::Make();
    g_prefs = CClientPrefsProbe::Make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        std::vector<BYTE> plain(data + 1, data + size);
        CClientPrefsProbe::Parse(*g_prefs, plain);
        return 0;
    }
    // A plain write (no flush to the disk): the reader only needs the bytes.
    zuvo::fuzz::FuzzRoot::WriteHostFile(g_statisticsHostPath, data + 1, size - 1);
    g_statistics->Load();
    g_statistics->GetSize();
    CStatisticsDatabaseProbe::Clear(*g_statistics);
    return 0;
}
