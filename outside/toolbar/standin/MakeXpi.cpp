// Packs the toolbar's extension stand-in: a ZIP archive (stored entries) of
// the files a Firefox extension of the toolbar holds, among them
// "chrome/Zuvo.jar", by which the desktop finds the toolbar installed.
// Usage: zuvo-toolbar-xpi <output file>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

void Put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A fixed time stamp (1 January 2009), so that every build packs the same bytes.
constexpr uint32_t kDosTime = 0;
constexpr uint32_t kDosDate = ((2009 - 1980) << 9) | (1 << 5) | 1;

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: zuvo-toolbar-xpi <output file>\n"
        "Writes the toolbar extension's test stand-in, a ZIP archive, to <output file>.\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // An output file named like an option is a mistyped option, not a name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"install.rdf",
         "<?xml version=\"1.0\"?>\n<RDF xmlns=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <Description about=\"urn:mozilla:install-manifest\" name=\"Zuvo Toolbar\" version=\"1.0\"/>\n</RDF>\n"},
        {"chrome.manifest", "content zuvo jar:chrome/Zuvo.jar!/content/\n"},
        {"chrome/Zuvo.jar", "The Zuvo toolbar's content (a stand-in).\n"},
        {"defaults/preferences/zuvo.js", "pref(\"zuvo.toolbar.enabled\", true);\n"},
    };
    std::string out, directory;
    for (const auto& [name, data] : files) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const uint32_t offset = static_cast<uint32_t>(out.size());
        Put32(out, 0x04034B50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0);  // stored
        Put16(out, kDosTime);
        Put16(out, kDosDate);
        Put32(out, crc);
        Put32(out, static_cast<uint32_t>(data.size()));
        Put32(out, static_cast<uint32_t>(data.size()));
        Put16(out, static_cast<uint32_t>(name.size()));
        Put16(out, 0);
        out += name;
        out += data;

        Put32(directory, 0x02014B50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, kDosTime);
        Put16(directory, kDosDate);
        Put32(directory, crc);
        Put32(directory, static_cast<uint32_t>(data.size()));
        Put32(directory, static_cast<uint32_t>(data.size()));
        Put16(directory, static_cast<uint32_t>(name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += name;
    }
    const uint32_t directoryAt = static_cast<uint32_t>(out.size());
    out += directory;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(files.size()));
    Put16(out, static_cast<uint32_t>(files.size()));
    Put32(out, static_cast<uint32_t>(directory.size()));
    Put32(out, directoryAt);
    Put16(out, 0);
    const std::string temporary = std::string(argv[1]) + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary);
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!file) return 1;
    }
    return std::rename(temporary.c_str(), argv[1]) == 0 ? 0 : 1;
}
