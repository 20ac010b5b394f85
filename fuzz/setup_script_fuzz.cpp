// The installer package's script lines: one step a line, its words split
// as a command line is (quotes, backslashes), lines ended by LF or CR LF,
// comments after "#". The runner reads them from the package folder (or
// the file a run names), so a line may hold anything: the split must end,
// say whether the quotes balance, and hand back words whose text came from
// the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/CommandLine.h"
#include "platform/Text.h"
#include "support/FuzzRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    size_t i = 0;
    while (i < script.size()) {
        size_t nl = script.find('\n', i);
        if (nl == std::string::npos) nl = script.size();
        std::string line = script.substr(i, nl - i);
        i = nl + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        bool balanced = true;
        const std::u16string wide = zuvo::text::FromUtf8(line);
        size_t total = 0;
        for (const std::u16string& word : zuvo::cmdline::SplitArguments(wide, &balanced)) {
            total += word.size();
            zuvo::text::ToUtf8(word);
        }
        // Quotes and backslashes only ever shorten what the line said.
        if (total > wide.size()) std::abort();
    }
    return 0;
}
