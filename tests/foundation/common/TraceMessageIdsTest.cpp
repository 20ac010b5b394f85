// Message ids name a trace record across the whole system: a reader of the
// log tells records apart by their id alone. This test reads the product's
// sources and fails when two source files use one id.
//
// An id is found where a source file names it:
//   - the message-id argument of a LogTrace call, as a number or as a
//     constant of the same file ("NAME = 935"); a helper's own parameter
//     forwards its callers' ids;
//   - the id argument of a call of a trace macro whose parameter is handed
//     on as LogTrace's message id ("#define XTRACE(level, id, ...)");
//   - a constant named MSG_... or kMsg... (ids handed to a file's own trace
//     helper);
//   - the numbers of a file's trace tables: TRACE_IDS / TRACE_TABLE arrays
//     (first number of each entry) and the dump senders' SKind and
//     SIniDumpKind records (every number after the source-file id).
// One file may write one message from several lines (the line field tells
// them apart); two files never share an id. 0 means "no message" and is not
// counted.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders that hold no product code.
const std::set<std::string> kNotProduct = {"tests", "bench", "fuzz", "tools", "scripts", "cmake", ".git", ".ci"};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Comments out of the way, so that an id quoted in prose is not counted.
std::string WithoutComments(const std::string& text) {
    static const std::regex kComments(R"(//[^\n]*|/\*[\s\S]*?\*/)");
    return std::regex_replace(text, kComments, " ");
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The top-level arguments of the call whose '(' is at open.
std::vector<std::string> Arguments(const std::string& text, size_t open) {
    std::vector<std::string> args;
    int depth = 0;
    std::string current;
    bool quoted = false;
    for (size_t i = open; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            current += c;
            if (c == '\\' && i + 1 < text.size()) current += text[++i];
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
            current += c;
        } else if (c == '(') {
            if (depth++ > 0) current += c;
        } else if (c == ')') {
            if (--depth == 0) {
                args.push_back(Trim(current));
                return args;
            }
            current += c;
        } else if (c == ',' && depth == 1) {
            args.push_back(Trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

bool IsNumber(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }
bool IsIdentifier(const std::string& s) { return std::regex_match(s, std::regex(R"([A-Za-z_]\w*)")); }

std::vector<unsigned> NumbersIn(const std::string& text) {
    std::vector<unsigned> numbers;
    static const std::regex kNumber(R"(\b\d+\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kNumber); it != std::sregex_iterator(); ++it)
        numbers.push_back(static_cast<unsigned>(std::stoul(it->str())));
    return numbers;
}

struct SFileIds {
    std::set<unsigned> ids;
    std::vector<std::string> unresolved;  // LogTrace id arguments that name nothing found
};

// Trace macros by name: the parameter they hand on as LogTrace's message id,
// and its position.
struct STraceMacro {
    size_t position;
    std::string parameter;
};
using TraceMacros = std::map<std::string, STraceMacro>;

TraceMacros TraceMacrosOf(const std::string& source) {
    TraceMacros macros;
    std::string text = WithoutComments(source);
    // Continued lines make one line of the macro's body.
    text = std::regex_replace(text, std::regex(R"(\\\r?\n)"), " ");
    static const std::regex kDefine(R"(#\s*define\s+(\w+)\(([^)]*)\)([^\n]*))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kDefine); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[3].str();
        size_t call = body.find("LogTrace");
        if (call == std::string::npos) continue;
        size_t open = body.find('(', call);
        if (open == std::string::npos) continue;
        std::vector<std::string> args = Arguments(body, open);
        if (args.size() < 6) continue;
        std::vector<std::string> params = Arguments("(" + (*it)[2].str() + ")", 0);
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i] == args[4]) macros[(*it)[1].str()] = {i, params[i]};
    }
    return macros;
}

SFileIds IdsOf(const std::string& source, const TraceMacros& macros = {}) {
    const std::string text = WithoutComments(source);
    SFileIds found;
    auto add = [&](unsigned id) {
        if (id != 0) found.ids.insert(id);
    };

    static const std::regex kConstant(R"(\b(MSG_\w+|kMsg\w+)\s*=\s*(\d+)\s*;)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kConstant); it != std::sregex_iterator(); ++it)
        add(static_cast<unsigned>(std::stoul((*it)[2].str())));

    static const std::regex kIdTable(R"(\bTRACE_(IDS|TABLE)\s*\[\s*\]\s*=\s*\{([\s\S]*?)\}\s*;)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kIdTable); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[2].str();
        if ((*it)[1] == "IDS") {
            for (unsigned n : NumbersIn(body)) add(n);
        } else {
            static const std::regex kEntry(R"(\{\s*(\d+))");
            for (auto e = std::sregex_iterator(body.begin(), body.end(), kEntry); e != std::sregex_iterator(); ++e)
                add(static_cast<unsigned>(std::stoul((*e)[1].str())));
        }
    }

    static const std::regex kKind(R"(\bSKind\s+\w+\s*\{\s*\w+\s*,([^}]*)\})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kKind); it != std::sregex_iterator(); ++it)
        for (unsigned n : NumbersIn((*it)[1].str())) add(n);
    static const std::regex kIniKind(R"(\bSIniDumpKind\s+\w+\s*\{\s*\w+\s*,\s*(\d+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kIniKind); it != std::sregex_iterator(); ++it)
        add(static_cast<unsigned>(std::stoul((*it)[1].str())));

    for (size_t at = 0; (at = text.find("LogTrace", at)) != std::string::npos; at += 8) {
        size_t open = text.find_first_not_of(" \t\r\n", at + 8);
        if (open == std::string::npos || text[open] != '(') continue;
        std::vector<std::string> args = Arguments(text, open);
        // The declaration and definition of LogTrace itself name types.
        if (args.size() < 6 || args[4].find("unsigned") != std::string::npos) continue;
        const std::string& id = args[4];
        if (IsNumber(id)) {
            add(static_cast<unsigned>(std::stoul(id)));
        } else if (IsIdentifier(id)) {
            std::smatch m;
            if (std::regex_search(text, m, std::regex("\\b" + id + R"(\s*=\s*(\d+)\s*;)")))
                add(static_cast<unsigned>(std::stoul(m[1].str())));
            else if (!std::regex_search(text, std::regex(R"(\b)" + id + R"(\s*=\s*TRACE_)")) &&
                     !std::regex_search(text, std::regex(R"(\bunsigned\s+)" + id + R"(\s*[,)])")))
                found.unresolved.push_back(id);  // neither a table's entry nor a helper's parameter
        }
        // Anything else reads a trace table, counted above.
    }

    for (const auto& [name, macro] : macros) {
        const size_t position = macro.position;
        static const std::regex kDefineLine(R"(#\s*define\s+$)");
        for (size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += name.size()) {
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
            size_t open = at + name.size();
            if (open >= text.size() || text[open] != '(') continue;
            // The definition itself names the parameter, not an id.
            size_t lineStart = text.rfind('\n', at);
            std::string before = text.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                             at - (lineStart == std::string::npos ? 0 : lineStart + 1));
            if (std::regex_search(before, kDefineLine)) continue;
            std::vector<std::string> args = Arguments(text, open);
            if (position < args.size() && IsNumber(args[position]))
                add(static_cast<unsigned>(std::stoul(args[position])));
        }
    }
    return found;
}

std::vector<fs::path> ProductSources(const fs::path& root) {
    std::vector<fs::path> sources;
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || kNotProduct.count(name) || name.rfind("build", 0) == 0) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path())) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) sources.push_back(e.path());
        }
    }
    return sources;
}

std::map<unsigned, std::set<std::string>> OwnersOfIds(const fs::path& root, std::vector<std::string>& unresolved) {
    const std::vector<fs::path> sources = ProductSources(root);
    TraceMacros macros;
    for (const fs::path& p : sources) macros.merge(TraceMacrosOf(ReadAll(p)));
    std::map<unsigned, std::set<std::string>> owners;
    for (const fs::path& p : sources) {
        const std::string text = ReadAll(p);
        SFileIds ids = IdsOf(text, macros);
        const std::string where = fs::relative(p, root).string();
        for (unsigned id : ids.ids) owners[id].insert(where);
        // A trace macro's own parameter is no id of its file.
        const TraceMacros own = TraceMacrosOf(text);
        for (const std::string& u : ids.unresolved) {
            bool parameter = false;
            for (const auto& [name, macro] : own) parameter = parameter || macro.parameter == u;
            if (!parameter) unresolved.push_back(where + ": " + u);
        }
    }
    return owners;
}

// The scanner itself, on the forms the product's files use.
TEST(TraceMessageIds, ScannerFindsEveryFormOfId) {
    const std::string source = R"(
        constexpr unsigned MSG_LOAD = 935;   // a named id
        constexpr unsigned kMsgReady = 946;  // handed to a file's own helper
        constexpr unsigned TRACE_IDS[] = {891, 0, 892};
        constexpr STraceEntry TRACE_TABLE[] = {
            {903, true},
            {907, false},
        };
        const NDumpUpload::SKind kKind{279, 939, 940, u"name", u"other"};
        const NDumpUpload::SIniDumpKind kDump{kKind, 938, u"Dump_"};
        void F() {
            // LogTrace(a, b, c, d, 999, "") in a comment is no call
            log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 930, "%u|", f(1, 2));
            log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_LOAD, "");
            log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, entry.messageId, "");
            log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, NOWHERE, "");
        }
        void Trace(unsigned line, unsigned message) {
            log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, line, LOG_LEVEL_TRACE, message, "");
        })";
    const std::string macroSource = R"(
        #define XTRACE(level, id, ...) \
            log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, level, id, __VA_ARGS__)
        void G() { XTRACE(LOG_LEVEL_TRACE, 5101, "%u|", 1); })";
    const TraceMacros macros = TraceMacrosOf(macroSource);
    ASSERT_EQ(macros.count("XTRACE"), 1u);
    EXPECT_EQ(macros.at("XTRACE").position, 1u);
    EXPECT_EQ(IdsOf(macroSource, macros).ids, (std::set<unsigned>{5101}));

    SFileIds found = IdsOf(source);
    EXPECT_EQ(found.ids, (std::set<unsigned>{891, 892, 903, 907, 930, 935, 938, 939, 940, 946}));
    EXPECT_EQ(found.unresolved, (std::vector<std::string>{"NOWHERE"}));
}

TEST(TraceMessageIds, NoTwoSourceFilesShareAMessageId) {
    std::vector<std::string> unresolved;
    auto owners = OwnersOfIds(ZUVO_SOURCE_ROOT, unresolved);
    EXPECT_GT(owners.size(), 50u) << "the scan found too few ids: has the layout changed?";
    for (const auto& [id, files] : owners) {
        if (files.size() < 2) continue;
        std::string list;
        for (const std::string& f : files) list += " " + f;
        ADD_FAILURE() << "message id " << id << " is used by" << list;
    }
    for (const std::string& u : unresolved) ADD_FAILURE() << "message id not found: " << u;
}

}  // namespace
