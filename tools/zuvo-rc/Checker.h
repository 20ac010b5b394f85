// The id checker of zuvo-rc: holds the resource bundles against the
// manifest of the ids the program uses, and scans program sources for
// resource loaders called with bare numbers. Also makes the header of named
// ids from a bundle.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ResourceBundle.h"

namespace zuvo::rc {

// One line of the manifest: user (the part of the program that asks for the
// resource), kind, id, detail.
struct ManifestRow {
    int line = 0;
    std::string user;
    std::string kind;  // string, format, menu, dialog, bitmap, icon, gif, wav
    unsigned id = 0;
    std::string detail;
};

// Reads the manifest; false with "file:line: reason" for the first faulty
// line (unknown kind, id out of range, a bad detail, a row given twice).
bool ReadManifest(const std::string& text, const std::string& name, std::vector<ManifestRow>& rows, std::string& error);

// The argument kinds of a format text under the formatter's rules for wide
// formats: "s" wide text, "S" narrow text, "d" 32-bit integer, "I64d" 64-bit
// integer, "f" double, "c" character, "p" pointer. False for a placeholder the
// formatter does not know.
bool FormatArguments(const std::u16string& format, std::vector<std::string>& kinds);

struct CheckReport {
    std::vector<std::string> faults;    // "where: what", each once
    std::vector<std::string> warnings;  // bundle ids the manifest does not know
    int strings = 0, formats = 0, menus = 0, dialogs = 0, pictures = 0, files = 0;
    int missing = 0, wrong = 0, bareNumbers = 0;
    int skipped = 0;  // rows of the wizard's own resources when no bundle of them is given
};

// Checks the rows against the language bundle (texts, menus, templates) and
// the skin bundle (bitmaps, icons, GIF and WAV files); the rows of the
// installation wizard's rows (users "setup/...") against its own bundle
// when one is given (else they are skipped). The names name the bundles in
// messages.
struct CheckedBundle {
    const res::Bundle* bundle = nullptr;
    std::string name;
};
void CheckBundles(const std::vector<ManifestRow>& rows, const std::string& manifestName, const CheckedBundle& lang,
                  const CheckedBundle& skin, const CheckedBundle& own, CheckReport& report);

// Scans C++ sources (a file, or a folder and everything below it) for
// resource loaders whose id argument is a bare number.
void ScanSources(const std::string& path, CheckReport& report);
// The same for one source given as text.
void ScanSourceText(const std::string& text, const std::string& name, CheckReport& report);

// The header of named ids of a bundle: IDS_ texts, IDD_ templates, IDC_
// controls, IDM_ menus and their commands, IDB_ bitmaps, IDI_ icons, IDR_
// files of named types.
std::string IdHeader(const res::Bundle& bundle, const std::string& from);

}  // namespace zuvo::rc
