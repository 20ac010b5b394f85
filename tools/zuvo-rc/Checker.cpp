#include "Checker.h"
#include "Overlap.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/Text.h"
#include "platform/ui/Dialog.h"

namespace zuvo::rc {

namespace {

constexpr uint16_t kBitmap = 2, kMenu = 4, kDialog = 5, kString = 6, kGroupIcon = 14;

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

bool Unsigned(const std::string& s, unsigned& v) {
    if (s.empty() || s.size() > 10) return false;
    unsigned long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 0xffffffffULL) return false;
    v = static_cast<unsigned>(n);
    return true;
}

bool Size(const std::string& s, unsigned& w, unsigned& h) {
    std::vector<std::string> p = Split(s, 'x');
    return p.size() == 2 && Unsigned(p[0], w) && Unsigned(p[1], h) && w > 0 && h > 0;
}

const std::set<std::string>& Kinds() {
    static const std::set<std::string> kinds = {"string", "format", "menu", "dialog", "bitmap", "icon", "gif", "wav"};
    return kinds;
}

uint16_t Le16(const char* p) {
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
uint32_t Le32(const char* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }
uint32_t Be32(const char* p) {
    return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 8 | static_cast<uint8_t>(p[3]);
}

// The commands of a menu resource (the plain menu template), or false when
// it is broken.
bool MenuCommands(std::string_view data, std::set<unsigned>& commands) {
    size_t at = 4;
    int depth = 1;
    std::vector<bool> endsLevel;
    while (depth > 0) {
        if (at + 2 > data.size()) return false;
        uint16_t flags = Le16(data.data() + at);
        at += 2;
        const bool popup = flags & 0x10;
        if (!popup) {
            if (at + 2 > data.size()) return false;
            commands.insert(Le16(data.data() + at));
            at += 2;
        }
        for (;;) {
            if (at + 2 > data.size()) return false;
            uint16_t unit = Le16(data.data() + at);
            at += 2;
            if (unit == 0) break;
        }
        if (popup) {
            endsLevel.push_back(flags & 0x80);
            ++depth;
            continue;
        }
        bool end = flags & 0x80;
        while (end && depth > 0) {
            --depth;
            if (depth == 0) break;
            end = endsLevel.back();
            endsLevel.pop_back();
        }
    }
    return true;
}

// The pixel size of a picture file (BMP, PNG or GIF).
bool PictureSize(std::string_view d, unsigned& w, unsigned& h) {
    if (d.size() >= 26 && d[0] == 'B' && d[1] == 'M') {
        w = Le32(d.data() + 18);
        auto height = static_cast<int32_t>(Le32(d.data() + 22));
        h = static_cast<unsigned>(height < 0 ? -height : height);
        return true;
    }
    if (d.size() >= 24 && std::memcmp(d.data(), "\x89PNG", 4) == 0) {
        w = Be32(d.data() + 16);
        h = Be32(d.data() + 20);
        return true;
    }
    if (d.size() >= 10 && std::memcmp(d.data(), "GIF", 3) == 0) {
        w = Le16(d.data() + 6);
        h = Le16(d.data() + 8);
        return true;
    }
    return false;
}

// The image sizes an icon file holds.
std::vector<std::pair<unsigned, unsigned>> IconSizes(std::string_view d) {
    std::vector<std::pair<unsigned, unsigned>> sizes;
    if (d.size() < 6 || Le16(d.data()) != 0 || Le16(d.data() + 2) != 1) return sizes;
    size_t count = Le16(d.data() + 4);
    for (size_t i = 0; i < count && 6 + (i + 1) * 16 <= d.size(); ++i) {
        const char* e = d.data() + 6 + i * 16;
        unsigned w = static_cast<uint8_t>(e[0]), h = static_cast<uint8_t>(e[1]);
        sizes.emplace_back(w ? w : 256, h ? h : 256);
    }
    return sizes;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ",") + s;
    return out.empty() ? "none" : out;
}

// Every string id of a bundle.
std::vector<unsigned> StringIds(const res::Bundle& b) {
    std::vector<unsigned> ids;
    for (const res::ResEntry& e : b.Entries()) {
        if (!e.type.text.empty() || e.type.id != kString || !e.name.text.empty() || e.name.id == 0) continue;
        for (unsigned i = 0; i < 16; ++i) {
            const char* units = nullptr;
            size_t count = 0;
            if (res::StringInBlock(e.data, i, &units, &count) && count > 0)
                ids.push_back((static_cast<unsigned>(e.name.id) - 1) * 16 + i);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<unsigned> NumberedOfType(const res::Bundle& b, uint16_t type, const char16_t* typeName = nullptr) {
    std::vector<unsigned> ids;
    for (const res::ResEntry& e : b.Entries()) {
        bool typeMatches = typeName ? e.type.text == typeName : (e.type.text.empty() && e.type.id == type);
        if (typeMatches && e.name.text.empty()) ids.push_back(e.name.id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

bool ReadManifest(const std::string& text, const std::string& name, std::vector<ManifestRow>& rows,
                  std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::set<std::tuple<std::string, std::string, unsigned>> seen;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        std::vector<std::string> f = Split(line, '\t');
        if (f.size() != 4) return fail("expected four tab-separated fields: user, kind, id, detail");
        ManifestRow row;
        row.line = number;
        row.user = f[0];
        row.kind = f[1];
        row.detail = f[3];
        if (row.user.empty()) return fail("the user is empty");
        if (!Kinds().count(row.kind)) return fail("unknown kind " + row.kind);
        if (!Unsigned(f[2], row.id) || row.id < 1 || row.id > 0xffff) return fail("id out of range: " + f[2]);
        if ((row.kind == "string" || row.kind == "format") && row.id <= 10)
            return fail("texts 0 to 10 are never looked up: " + f[2]);
        if (row.kind == "format") {
            for (const std::string& k : Split(row.detail, ','))
                if (!row.detail.empty() && k != "s" && k != "S" && k != "d" && k != "I64d" && k != "f" && k != "c" &&
                    k != "p")
                    return fail("unknown argument kind " + k + " (s, S, d, I64d, f, c, p)");
        } else if (row.kind == "menu") {
            unsigned cmd = 0;
            for (const std::string& c : Split(row.detail, ','))
                if (!row.detail.empty() && (!Unsigned(c, cmd) || cmd > 0xffff)) return fail("bad command " + c);
        } else if (row.kind == "dialog") {
            unsigned cid = 0;
            for (const std::string& c : Split(row.detail, ',')) {
                if (row.detail.empty()) break;
                std::vector<std::string> p = Split(c, ':');
                if (p.size() != 2 || !Unsigned(p[0], cid) || cid > 0xffff || p[1].empty())
                    return fail("bad control " + c + " (id:class[/kind])");
                std::vector<std::string> ck = Split(p[1], '/');
                if (ck.size() > 2 || (ck.size() == 2 && ck[1] != "check" && ck[1] != "radio" && ck[1] != "password" &&
                                      ck[1] != "ownerdrawvariable"))
                    return fail("unknown control kind in " + c + " (check, radio, password, ownerdrawvariable)");
            }
        } else if (row.kind == "bitmap" || row.kind == "icon") {
            unsigned w = 0, h = 0;
            if (!row.detail.empty() && !Size(row.detail, w, h)) return fail("bad size " + row.detail + " (WxH)");
        } else if (!row.detail.empty()) {
            return fail("a " + row.kind + " takes no detail");
        }
        if (!seen.insert({row.user, row.kind, row.id}).second)
            return fail(row.user + " names the " + row.kind + " " + f[2] + " twice");
        rows.push_back(row);
    }
    return true;
}

bool FormatArguments(const std::u16string& format, std::vector<std::string>& kinds) {
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') continue;
        ++i;
        if (i < format.size() && format[i] == u'%') continue;
        while (i < format.size() && std::u16string_view(u"-+ #0").find(format[i]) != std::u16string_view::npos) ++i;
        if (i < format.size() && format[i] == u'*') {
            kinds.push_back("d");
            ++i;
        }
        while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') ++i;
        if (i < format.size() && format[i] == u'.') {
            ++i;
            if (i < format.size() && format[i] == u'*') {
                kinds.push_back("d");
                ++i;
            }
            while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') ++i;
        }
        std::u16string size;
        auto starts = [&](std::u16string_view p) { return format.compare(i, p.size(), p) == 0; };
        if (starts(u"I64")) size = u"I64";
        else if (starts(u"I32")) size = u"I32";
        else if (starts(u"ll")) size = u"ll";
        else if (i < format.size() && std::u16string_view(u"hlwLI").find(format[i]) != std::u16string_view::npos)
            size = format.substr(i, 1);
        i += size.size();
        if (i >= format.size()) return false;
        char16_t type = format[i];
        switch (type) {
        case u's':
        case u'S': {
            bool wide = type == u's';
            if (size == u"h") wide = false;
            else if (size == u"l" || size == u"w") wide = true;
            else if (!size.empty()) return false;
            kinds.push_back(wide ? "s" : "S");
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
            if (size == u"I64" || size == u"ll" || size == u"I") kinds.push_back("I64d");
            else if (size.empty() || size == u"l" || size == u"h" || size == u"I32") kinds.push_back("d");
            else return false;
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // Reals take no size, a lower-case l (double) or an upper-case L (long double).
            if (!size.empty() && !(size.size() == 1 && (size[0] == u'l' || size[0] == u'L'))) return false;
            kinds.push_back("f");
            break;
        case u'c':
        case u'C': kinds.push_back("c"); break;
        case u'p': kinds.push_back("p"); break;
        default: return false;
        }
    }
    return true;
}

void CheckBundles(const std::vector<ManifestRow>& rows, const std::string& manifestName, const CheckedBundle& langIn,
                  const CheckedBundle& skinIn, const CheckedBundle& ownIn, CheckReport& report) {
    std::set<std::string> said;
    auto fault = [&](const ManifestRow& row, const std::string& what, bool missing) {
        std::string line = manifestName + ":" + std::to_string(row.line) + ": " + row.user + ": " + what;
        if (!said.insert(line).second) return;
        report.faults.push_back(line);
        if (missing) ++report.missing;
        else ++report.wrong;
    };
    struct Known {
        std::set<unsigned> strings, menus, dialogs, bitmaps, icons, gif, wav;
    } programKnown, ownKnown;
    for (const ManifestRow& row : rows) {
        const std::string id = std::to_string(row.id);
        const bool ownRow = row.user.rfind("setup/", 0) == 0;
        if (ownRow && !ownIn.bundle) {
            ++report.skipped;
            continue;
        }
        const res::Bundle& lang = ownRow ? *ownIn.bundle : *langIn.bundle;
        const res::Bundle& skin = ownRow ? *ownIn.bundle : *skinIn.bundle;
        const std::string& langName = ownRow ? ownIn.name : langIn.name;
        const std::string& skinName = ownRow ? ownIn.name : skinIn.name;
        Known& k = ownRow ? ownKnown : programKnown;
        auto& knownStrings = k.strings;
        auto& knownMenus = k.menus;
        auto& knownDialogs = k.dialogs;
        auto& knownBitmaps = k.bitmaps;
        auto& knownIcons = k.icons;
        auto& knownGif = k.gif;
        auto& knownWav = k.wav;
        if (row.kind == "string" || row.kind == "format") {
            knownStrings.insert(row.id);
            row.kind == "string" ? ++report.strings : ++report.formats;
            const char* units = nullptr;
            size_t count = 0;
            if (!lang.String(row.id, &units, &count) || count == 0) {
                fault(row, "text " + id + " is missing from " + langName, true);
                continue;
            }
            if (row.kind != "format") continue;
            std::u16string text(count, u'\0');
            for (size_t i = 0; i < count; ++i) text[i] = Le16(units + 2 * i);
            std::vector<std::string> kinds;
            if (!FormatArguments(text, kinds)) {
                fault(row, "text " + id + " holds a placeholder the formatter does not know", false);
                continue;
            }
            std::vector<std::string> want;
            if (!row.detail.empty()) want = Split(row.detail, ',');
            if (kinds != want)
                fault(row, "text " + id + " takes the arguments " + Join(kinds) + ", its callers pass " + Join(want),
                      false);
        } else if (row.kind == "menu") {
            knownMenus.insert(row.id);
            ++report.menus;
            const res::ResEntry* e = lang.Find(kMenu, static_cast<uint16_t>(row.id));
            if (!e) {
                fault(row, "menu " + id + " is missing from " + langName, true);
                continue;
            }
            std::set<unsigned> commands;
            if (!MenuCommands(e->data, commands)) {
                fault(row, "menu " + id + " is broken", false);
                continue;
            }
            if (row.detail.empty()) continue;
            for (const std::string& c : Split(row.detail, ','))
                if (!commands.count(static_cast<unsigned>(std::stoul(c))))
                    fault(row, "menu " + id + " lacks the command " + c, true);
        } else if (row.kind == "dialog") {
            knownDialogs.insert(row.id);
            ++report.dialogs;
            const res::ResEntry* e = lang.Find(kDialog, static_cast<uint16_t>(row.id));
            if (!e) {
                fault(row, "dialog template " + id + " is missing from " + langName, true);
                continue;
            }
            ui::DialogLayout layout;
            if (!ui::ReadDialogTemplate(e->data.data(), e->data.size(), layout)) {
                fault(row, "dialog template " + id + " is broken", false);
                continue;
            }
            std::vector<PlacedControl> placed;
            for (const ui::DialogItem& it : layout.items)
                placed.push_back({it.id & 0xffff, it.className, it.style, it.x, it.y, it.cx, it.cy, 0});
            if (size_t a = 0, b = 0; FirstOverlap(placed, a, b))
                fault(row,
                      "dialog template " + id + " in " + langName + ": controls " + std::to_string(placed[a].id) +
                          " and " + std::to_string(placed[b].id) + " overlap",
                      false);
            if (row.detail.empty()) continue;
            for (const std::string& c : Split(row.detail, ',')) {
                std::vector<std::string> p = Split(c, ':');
                std::vector<std::string> ck = Split(p[1], '/');
                const unsigned cid = static_cast<unsigned>(std::stoul(p[0]));
                const ui::DialogItem* item = nullptr;
                for (const ui::DialogItem& it : layout.items)
                    if ((it.id & 0xffff) == cid) item = &it;
                if (!item) {
                    fault(row, "dialog template " + id + " lacks the control " + p[0], true);
                    continue;
                }
                const std::string cls = text::ToUtf8(item->className);
                if (ck[0] != "*" && Lower(cls) != Lower(ck[0])) {
                    fault(row, "dialog template " + id + ": control " + p[0] + " is a " + cls + ", expected " + ck[0],
                          false);
                    continue;
                }
                if (ck.size() < 2) continue;
                bool ok = true;
                if (ck[1] == "check") ok = (item->style & 0xF) == 0x3;
                else if (ck[1] == "radio") ok = (item->style & 0xF) == 0x9;
                else if (ck[1] == "password") ok = (item->style & 0x20) != 0;
                else if (ck[1] == "ownerdrawvariable") ok = (item->style & 0x20) != 0;
                if (!ok)
                    fault(
                        row,
                        "dialog template " + id + ": control " + p[0] + " is not a " + ck[1] + " " + ck[0] +
                            " (style 0x" +
                            [&] {
                                char buf[16];
                                std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(item->style));
                                return std::string(buf);
                            }() +
                            ")",
                        false);
            }
        } else if (row.kind == "bitmap" || row.kind == "icon") {
            const bool bitmap = row.kind == "bitmap";
            (bitmap ? knownBitmaps : knownIcons).insert(row.id);
            ++report.pictures;
            const res::ResEntry* e = skin.Find(bitmap ? kBitmap : kGroupIcon, static_cast<uint16_t>(row.id));
            if (!e) {
                fault(row, row.kind + " " + id + " is missing from " + skinName, true);
                continue;
            }
            if (row.detail.empty()) continue;
            unsigned w = 0, h = 0;
            Size(row.detail, w, h);
            if (bitmap) {
                unsigned pw = 0, ph = 0;
                if (!PictureSize(e->data, pw, ph)) {
                    fault(row, "bitmap " + id + " is no picture", false);
                } else if (pw != w || ph != h) {
                    fault(row,
                          "bitmap " + id + " is " + std::to_string(pw) + "x" + std::to_string(ph) + ", expected " +
                              row.detail,
                          false);
                }
            } else {
                auto sizes = IconSizes(e->data);
                if (std::find(sizes.begin(), sizes.end(), std::make_pair(w, h)) == sizes.end()) {
                    std::string held;
                    for (auto& [a, b] : sizes)
                        held += (held.empty() ? "" : ",") + std::to_string(a) + "x" + std::to_string(b);
                    fault(row,
                          "icon " + id + " holds " + (held.empty() ? "no image" : held) + ", expected " + row.detail,
                          false);
                }
            }
        } else {
            const bool gif = row.kind == "gif";
            (gif ? knownGif : knownWav).insert(row.id);
            ++report.files;
            res::ResKey type{0, gif ? u"GIF" : u"WAV"};
            if (!skin.Find(type, res::ResKey{static_cast<uint16_t>(row.id), {}}))
                fault(row, std::string(gif ? "GIF" : "WAV") + " " + id + " is missing from " + skinName, true);
        }
    }
    auto warnUnknown = [&](const std::vector<unsigned>& ids, const std::set<unsigned>& known, const std::string& what,
                           const std::string& bundle) {
        for (unsigned i : ids)
            if (!known.count(i))
                report.warnings.push_back(bundle + ": " + what + " " + std::to_string(i) + " is not in the manifest");
    };
    auto warnLang = [&](const res::Bundle& b, const Known& k, const std::string& name) {
        warnUnknown(StringIds(b), k.strings, "text", name);
        warnUnknown(NumberedOfType(b, kMenu), k.menus, "menu", name);
        warnUnknown(NumberedOfType(b, kDialog), k.dialogs, "dialog template", name);
    };
    auto warnSkin = [&](const res::Bundle& b, const Known& k, const std::string& name) {
        warnUnknown(NumberedOfType(b, kBitmap), k.bitmaps, "bitmap", name);
        warnUnknown(NumberedOfType(b, kGroupIcon), k.icons, "icon", name);
        warnUnknown(NumberedOfType(b, 0, u"GIF"), k.gif, "GIF", name);
        warnUnknown(NumberedOfType(b, 0, u"WAV"), k.wav, "WAV", name);
    };
    warnLang(*langIn.bundle, programKnown, langIn.name);
    warnSkin(*skinIn.bundle, programKnown, skinIn.name);
    if (ownIn.bundle) {
        warnLang(*ownIn.bundle, ownKnown, ownIn.name);
        warnSkin(*ownIn.bundle, ownKnown, ownIn.name);
    }
}

void ScanSourceText(const std::string& text, const std::string& name, CheckReport& report) {
    // A loader, or a dialog class's constructor, whose first argument is a
    // number written out instead of a named id.
    static const std::regex kCall(
        R"(\b(LoadResString|FormatString|LoadResMenu|LoadResBitmap|LoadResIcon|SaveSndResToFile|SaveMovResToFile|)"
        R"(CDialogBox|CBaseMsgBox|CTwoButMsgBox|CTwoButMsgBoxWarn|CTwoButMsgBoxWarnTip|CSysMsgBox|CListDlg|)"
        R"(CBaseWizard|CBaseForm|CFrameDlg|CDialog)\s*\(\s*(0[xX][0-9a-fA-F]+|[0-9]+)[uUlL]*\s*[,)])");
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool inComment = false;
    while (std::getline(in, line)) {
        ++number;
        // Comments say what they like: drop them before looking.
        std::string code;
        for (size_t i = 0; i < line.size(); ++i) {
            if (inComment) {
                if (line.compare(i, 2, "*/") == 0) {
                    inComment = false;
                    ++i;
                }
                continue;
            }
            if (line.compare(i, 2, "//") == 0) break;
            if (line.compare(i, 2, "/*") == 0) {
                inComment = true;
                ++i;
                continue;
            }
            code += line[i];
        }
        for (auto it = std::sregex_iterator(code.begin(), code.end(), kCall); it != std::sregex_iterator(); ++it) {
            report.faults.push_back(name + ":" + std::to_string(number) + ": " + (*it)[1].str() +
                                    " is given the bare number " + (*it)[2].str() + " instead of a named id");
            ++report.bareNumbers;
        }
    }
}

void ScanSources(const std::string& path, CheckReport& report) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file() &&
                (ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc" || ext == ".inl"))
                files.push_back(it->path());
        }
    } else if (fs::is_regular_file(path, ec)) {
        files.emplace_back(path);
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        ScanSourceText(s.str(), f.string(), report);
    }
}

std::string IdHeader(const res::Bundle& bundle, const std::string& from) {
    std::map<std::string, unsigned> names;
    for (unsigned i : StringIds(bundle)) names["IDS_" + std::to_string(i)] = i;
    for (unsigned i : NumberedOfType(bundle, kMenu)) {
        names["IDM_" + std::to_string(i)] = i;
        std::set<unsigned> commands;
        const res::ResEntry* e = bundle.Find(kMenu, static_cast<uint16_t>(i));
        if (e && MenuCommands(e->data, commands))
            for (unsigned c : commands)
                if (c) names["IDM_" + std::to_string(c)] = c;
    }
    for (unsigned i : NumberedOfType(bundle, kDialog)) {
        names["IDD_" + std::to_string(i)] = i;
        const res::ResEntry* e = bundle.Find(kDialog, static_cast<uint16_t>(i));
        ui::DialogLayout layout;
        if (e && ui::ReadDialogTemplate(e->data.data(), e->data.size(), layout))
            for (const ui::DialogItem& it : layout.items) {
                unsigned cid = it.id & 0xffff;
                if (cid != 0 && cid != 0xffff) names["IDC_" + std::to_string(cid)] = cid;
            }
    }
    for (unsigned i : NumberedOfType(bundle, kBitmap)) names["IDB_" + std::to_string(i)] = i;
    for (unsigned i : NumberedOfType(bundle, kGroupIcon)) names["IDI_" + std::to_string(i)] = i;
    for (const res::ResEntry& e : bundle.Entries())
        if (!e.type.text.empty() && e.name.text.empty())
            names["IDR_" + text::ToUtf8(e.type.text) + "_" + std::to_string(e.name.id)] = e.name.id;
    // Numbers sort as numbers within each prefix.
    std::vector<std::pair<std::string, unsigned>> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        std::string pa = a.first.substr(0, a.first.rfind('_')), pb = b.first.substr(0, b.first.rfind('_'));
        return pa != pb ? pa < pb : a.second < b.second;
    });
    std::string out = "// Made by zuvo-rc from " + from +
                      ": the named ids of its resources. Code names a resource\n"
                      "// through these, so that an id the bundle lacks does not compile.\n#pragma once\n\n";
    for (auto& [name, value] : sorted) out += "#define " + name + " " + std::to_string(value) + "u\n";
    return out;
}

}  // namespace zuvo::rc
