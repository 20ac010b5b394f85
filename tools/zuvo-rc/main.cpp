// zuvo-rc: compiles resource sources into a resource bundle (or, with
// --cpp, into a C++ source that registers the bundle as the program's own
// resources). Sources ending in ".tsv" are string tables; any other source
// is a resource script. Paths are host paths. With --check it holds the
// bundles against the manifest of the ids the program uses instead.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Checker.h"
#include "Compiler.h"

namespace {

void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: zuvo-rc [--cpp] -o OUTPUT [--header HEADER] [--] SOURCE...\n"
                 "       zuvo-rc --check MANIFEST LANG-BUNDLE SKIN-BUNDLE [WIZARD-BUNDLE] [--scan PATH]...\n"
                 "               [--scan-optional PATH]...\n"
                 "Compiles string tables (.tsv: id, a tab, the text; escapes \\t \\n \\r \\\\ \\uXXXX) and\n"
                 "resource scripts (MENU, DIALOG, BITMAP, ICON, FILE TYPE, STRINGTABLE) into a bundle.\n"
                 "  --cpp      write a C++ source that registers the bundle as the program's resources\n"
                 "  -o OUTPUT  the file written (replaced whole, never left half written)\n"
                 "  --header HEADER  also write the header of the bundle's named ids (IDS_, IDD_, IDC_,\n"
                 "             IDM_, IDB_, IDI_, IDR_)\n"
                 "  --check    check the bundles against MANIFEST (user, kind, id, detail a line): every\n"
                 "             id present with its type, controls, format arguments and picture sizes;\n"
                 "             the installation wizard's rows (users setup/...) against WIZARD-BUNDLE,\n"
                 "             skipped without it;\n"
                 "             --scan PATH also looks for resource loaders given bare numbers in the\n"
                 "             C++ sources of PATH (a file or a folder; a PATH that does not exist is an\n"
                 "             error); --scan-optional PATH the same for a PATH that may not exist yet\n"
                 "  -h, --help this text; -- ends the options\n"
                 "Exit codes: 0 done, 1 a source is faulty (file:line: reason), 2 usage, 3 output.\n"
                 "With --check: 0 no fault, 1 faults found, 2 usage or a faulty manifest line, 3 a bundle\n"
                 "cannot be read.\n");
}

// Reads a whole file; on failure `why` says why (the system's reason).
bool ReadWhole(const std::string& path, std::string& out, std::string* why = nullptr) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why) *why = errno ? std::strerror(errno) : "cannot be opened";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool WriteWhole(const std::string& output, const std::string& content) {
    std::string temp = output + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "zuvo-rc: cannot write %s\n", temp.c_str());
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "zuvo-rc: cannot write %s\n", output.c_str());
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string Leaf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A --scan path (a folder or a file); `optional` paths may not exist yet.
struct ScanPath {
    std::string path;
    bool optional;
};

int Check(const std::vector<std::string>& args, const std::vector<ScanPath>& scans) {
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr,
                     "zuvo-rc: --check takes MANIFEST, LANG-BUNDLE, SKIN-BUNDLE and an optional "
                     "WIZARD-BUNDLE, not %zu file(s)\n",
                     args.size());
        Usage(stderr);
        return 2;
    }
    // A folder to scan that is not there would pass unscanned: only one
    // marked optional may be missing.
    for (const ScanPath& s : scans) {
        struct stat st {};
        if (!s.optional && stat(s.path.c_str(), &st) != 0) {
            std::fprintf(stderr, "zuvo-rc: --scan %s: %s (--scan-optional for a path that may not exist yet)\n",
                         s.path.c_str(), std::strerror(errno));
            return 2;
        }
    }
    std::string text, why;
    if (!ReadWhole(args[0], text, &why)) {
        std::fprintf(stderr, "zuvo-rc: cannot read %s: %s\n", args[0].c_str(), why.c_str());
        return 2;
    }
    std::vector<zuvo::rc::ManifestRow> rows;
    std::string error;
    if (!zuvo::rc::ReadManifest(text, args[0], rows, error)) {
        std::fprintf(stderr, "zuvo-rc: %s\n", error.c_str());
        return 2;
    }
    zuvo::res::Bundle bundles[3];
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        std::string bytes, why;
        if (!ReadWhole(args[i + 1], bytes, &why) || !bundles[i].Parse(std::move(bytes), &why)) {
            std::fprintf(stderr, "zuvo-rc: cannot read the bundle %s%s%s\n", args[i + 1].c_str(),
                         why.empty() ? "" : ": ", why.c_str());
            return 3;
        }
    }
    zuvo::rc::CheckReport report;
    zuvo::rc::CheckedBundle own;
    if (args.size() == 4) own = {&bundles[2], Leaf(args[3])};
    zuvo::rc::CheckBundles(rows, args[0], {&bundles[0], Leaf(args[1])}, {&bundles[1], Leaf(args[2])}, own, report);
    for (const ScanPath& s : scans) {
        struct stat st {};
        if (stat(s.path.c_str(), &st) == 0) zuvo::rc::ScanSources(s.path, report);
        else std::printf("not scanned: %s does not exist (optional)\n", s.path.c_str());
    }
    for (const std::string& w : report.warnings) std::printf("warning: %s\n", w.c_str());
    for (const std::string& f : report.faults) std::printf("%s\n", f.c_str());
    std::printf(
        "checked %d texts, %d format texts, %d menus, %d dialog templates, %d pictures, %d files: "
        "%d missing, %d wrong, %d bare numbers, %zu warnings",
        report.strings, report.formats, report.menus, report.dialogs, report.pictures, report.files, report.missing,
        report.wrong, report.bareNumbers, report.warnings.size());
    if (report.skipped)
        std::printf(" (%d rows of the installation wizard skipped: no bundle of its own given)", report.skipped);
    std::printf("\n");
    return report.faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool cpp = false, check = false;
    std::string output, header;
    std::vector<ScanPath> scans;
    std::vector<std::string> sources;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!options) {
            sources.push_back(a);
        } else if (a == "--") {
            options = false;
        } else if (a == "--cpp") {
            cpp = true;
        } else if (a == "--check") {
            check = true;
        } else if ((a == "--scan" || a == "--scan-optional") && i + 1 < argc) {
            scans.push_back({argv[++i], a == "--scan-optional"});
        } else if (a == "--header" && i + 1 < argc) {
            header = argv[++i];
        } else if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "zuvo-rc: unknown option '%s'\n", a.c_str());
            Usage(stderr);
            return 2;
        } else {
            sources.push_back(a);
        }
    }
    if (check) {
        if (cpp || !output.empty() || !header.empty()) {
            Usage(stderr);
            return 2;
        }
        return Check(sources, scans);
    }
    if (output.empty() || sources.empty() || !scans.empty()) {
        Usage(stderr);
        return 2;
    }
    zuvo::rc::Compiler compiler;
    for (const std::string& s : sources) {
        if (!compiler.AddFile(s)) {
            std::fprintf(stderr, "zuvo-rc: %s\n", compiler.Error().c_str());
            return 1;
        }
    }
    std::string bundle;
    if (!compiler.Finish(bundle)) {
        std::fprintf(stderr, "zuvo-rc: %s\n", compiler.Error().c_str());
        return 1;
    }
    std::string content = cpp ? zuvo::rc::ProgramSource(bundle) : bundle;
    if (!header.empty()) {
        zuvo::res::Bundle parsed;
        std::string why;
        if (!parsed.Parse(bundle, &why)) {
            std::fprintf(stderr, "zuvo-rc: %s\n", why.c_str());
            return 3;
        }
        if (!WriteWhole(header, zuvo::rc::IdHeader(parsed, Leaf(output)))) return 3;
    }
    return WriteWhole(output, content) ? 0 : 3;
}
