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
#include <set>
#include <sstream>
#include <string>
#include <string_view>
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

// The scan reads every source file of the product several times: it walks
// the text by hand, as the C locale's character classes say (a regular
// expression library takes seconds over the whole tree).
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over a text: each step either moves past what it expects or
// leaves the cursor where it was and says no.
struct SCursor {
    std::string_view text;
    size_t at;

    bool AtEnd() const { return at >= text.size(); }
    char Peek() const { return at < text.size() ? text[at] : '\0'; }
    void SkipSpace() {
        while (at < text.size() && IsSpace(text[at])) ++at;
    }
    // At least one white-space character.
    bool Space() {
        const size_t from = at;
        SkipSpace();
        return at > from;
    }
    bool Literal(std::string_view s) {
        if (text.substr(at, s.size()) != s) return false;
        at += s.size();
        return true;
    }
    bool Char(char c) {
        if (Peek() != c) return false;
        ++at;
        return true;
    }
    // One or more word characters.
    bool Word(std::string_view* word = nullptr) {
        const size_t from = at;
        while (at < text.size() && IsWordChar(text[at])) ++at;
        if (word) *word = text.substr(from, at - from);
        return at > from;
    }
    // One or more digits.
    bool Digits(unsigned* value = nullptr) {
        const size_t from = at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        if (at == from) return false;
        if (value) *value = static_cast<unsigned>(std::stoul(std::string(text.substr(from, at - from))));
        return true;
    }
    // Everything up to (not including) the character, which must come.
    bool Until(char c, std::string_view* run = nullptr) {
        const size_t end = text.find(c, at);
        if (end == std::string_view::npos) return false;
        if (run) *run = text.substr(at, end - at);
        at = end;
        return true;
    }
};

// Where a word starts at `at` (no word character just before it).
bool WordStartsAt(std::string_view text, size_t at) { return at == 0 || !IsWordChar(text[at - 1]); }

// Comments out of the way, so that an id quoted in prose is not counted. A
// block comment without its end is left as it is.
std::string WithoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (size_t i = 0; (i = text.find('/', i)) != std::string::npos;) {
        size_t end = std::string::npos;
        if (text.compare(i, 2, "//") == 0) {
            end = text.find('\n', i);
            if (end == std::string::npos) end = text.size();
        } else if (text.compare(i, 2, "/*") == 0 && (end = text.find("*/", i + 2)) != std::string::npos) {
            end += 2;
        }
        if (end == std::string::npos) {
            ++i;
            continue;
        }
        out.append(text, copied, i - copied);
        out += ' ';
        copied = i = end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// Continued lines joined into one.
std::string WithoutLineContinuations(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (size_t i = 0; (i = text.find('\\', i)) != std::string::npos;) {
        const size_t length = text.compare(i + 1, 1, "\n") == 0 ? 2 : text.compare(i + 1, 2, "\r\n") == 0 ? 3 : 0;
        if (length == 0) {
            ++i;
            continue;
        }
        out.append(text, copied, i - copied);
        out += ' ';
        copied = i = i + length;
    }
    out.append(text, copied, std::string::npos);
    return out;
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
bool IsIdentifier(const std::string& s) {
    if (s.empty() || IsDigit(s[0])) return false;
    for (char c : s)
        if (!IsWordChar(c)) return false;
    return true;
}

// The numbers that stand as words of their own (not "12ab", not "x12").
std::vector<unsigned> NumbersIn(std::string_view text) {
    std::vector<unsigned> numbers;
    for (size_t i = 0; i < text.size();) {
        if (!IsDigit(text[i]) || !WordStartsAt(text, i)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsDigit(text[end])) ++end;
        if (end == text.size() || !IsWordChar(text[end]))
            numbers.push_back(static_cast<unsigned>(std::stoul(std::string(text.substr(i, end - i)))));
        i = end;
    }
    return numbers;
}

// Calls found(cursor) at each place where the word starts a word of the
// text; found moves the cursor past what it reads, or returns false.
template <typename Found>
void EachWord(std::string_view text, std::string_view word, Found found) {
    for (size_t at = 0; (at = text.find(word, at)) != std::string_view::npos;) {
        SCursor c{text, at + word.size()};
        if (WordStartsAt(text, at) && found(c)) at = c.at > at ? c.at : at + 1;
        else ++at;
    }
}

// The number in "<id> = <number> ;" where the id starts a word, first in the text.
bool AssignedNumber(std::string_view text, const std::string& id, unsigned& value) {
    bool found = false;
    EachWord(text, id, [&](SCursor& c) {
        if (found) return false;
        c.SkipSpace();
        if (!c.Char('=')) return false;
        c.SkipSpace();
        unsigned v = 0;
        if (!c.Digits(&v)) return false;
        c.SkipSpace();
        if (!c.Char(';')) return false;
        value = v;
        found = true;
        return true;
    });
    return found;
}

// "<id> = TRACE_": the id names an entry of a trace table.
bool AssignedFromTable(std::string_view text, const std::string& id) {
    bool found = false;
    EachWord(text, id, [&](SCursor& c) {
        c.SkipSpace();
        found = found || (c.Char('=') && (c.SkipSpace(), c.Literal("TRACE_")));
        return found;
    });
    return found;
}

// "unsigned <id>," or "unsigned <id>)": the id is a helper's parameter.
bool IsUnsignedParameter(std::string_view text, const std::string& id) {
    bool found = false;
    EachWord(text, "unsigned", [&](SCursor& c) {
        if (!c.Space() || !c.Literal(id)) return false;
        c.SkipSpace();
        found = found || c.Char(',') || c.Char(')');
        return found;
    });
    return found;
}

// The text before a name ends in "#define " (the name is what it defines).
bool EndsInDefine(std::string_view before) {
    size_t end = before.size();
    while (end > 0 && IsSpace(before[end - 1])) --end;
    if (end == before.size() || end < 6 || before.substr(end - 6, 6) != "define") return false;
    end -= 6;
    while (end > 0 && IsSpace(before[end - 1])) --end;
    return end > 0 && before[end - 1] == '#';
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
    // Continued lines make one line of the macro's body.
    const std::string text = WithoutLineContinuations(WithoutComments(source));
    for (size_t at = 0; (at = text.find('#', at)) != std::string::npos;) {
        SCursor c{text, at + 1};
        c.SkipSpace();
        std::string_view name, parameters, body;
        if (!c.Literal("define") || !c.Space() || !c.Word(&name) || !c.Char('(') || !c.Until(')', &parameters)) {
            ++at;
            continue;
        }
        ++c.at;  // the ')'
        const size_t lineEnd = text.find('\n', c.at);
        body = std::string_view(text).substr(c.at, lineEnd == std::string::npos ? std::string::npos : lineEnd - c.at);
        at = c.at + body.size();
        const std::string bodyText(body);
        size_t call = bodyText.find("LogTrace");
        if (call == std::string::npos) continue;
        size_t open = bodyText.find('(', call);
        if (open == std::string::npos) continue;
        std::vector<std::string> args = Arguments(bodyText, open);
        if (args.size() < 6) continue;
        std::vector<std::string> params = Arguments("(" + std::string(parameters) + ")", 0);
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i] == args[4]) macros[std::string(name)] = {i, params[i]};
    }
    return macros;
}

SFileIds IdsOf(const std::string& source, const TraceMacros& macros = {}) {
    const std::string text = WithoutComments(source);
    SFileIds found;
    auto add = [&](unsigned id) {
        if (id != 0) found.ids.insert(id);
    };

    // "MSG_NAME = 935;" and "kMsgName = 946;"
    for (std::string_view prefix : {std::string_view("MSG_"), std::string_view("kMsg")}) {
        EachWord(text, prefix, [&](SCursor& c) {
            unsigned id = 0;
            if (!c.Word()) return false;
            c.SkipSpace();
            if (!c.Char('=')) return false;
            c.SkipSpace();
            if (!c.Digits(&id)) return false;
            c.SkipSpace();
            if (!c.Char(';')) return false;
            add(id);
            return true;
        });
    }

    // TRACE_IDS[] = {891, 0, 892}; and TRACE_TABLE[] = {{903, ...}, ...};
    EachWord(text, "TRACE_", [&](SCursor& c) {
        const bool ids = c.Literal("IDS");
        if (!ids && !c.Literal("TABLE")) return false;
        c.SkipSpace();
        if (!c.Char('[')) return false;
        c.SkipSpace();
        if (!c.Char(']')) return false;
        c.SkipSpace();
        if (!c.Char('=')) return false;
        c.SkipSpace();
        if (!c.Char('{')) return false;
        // The body ends at the first '}' that a ';' follows.
        const size_t from = c.at;
        for (;;) {
            if (!c.Until('}')) return false;
            SCursor after{c.text, c.at + 1};
            after.SkipSpace();
            if (after.Char(';')) {
                const std::string_view body = c.text.substr(from, c.at - from);
                c.at = after.at;
                if (ids) {
                    for (unsigned n : NumbersIn(body)) add(n);
                } else {
                    // The first number of each entry.
                    for (size_t open = 0; (open = body.find('{', open)) != std::string_view::npos; ++open) {
                        SCursor entry{body, open + 1};
                        entry.SkipSpace();
                        unsigned id = 0;
                        if (entry.Digits(&id)) add(id);
                    }
                }
                return true;
            }
            ++c.at;
        }
    });

    // SKind kKind{LOG_MODULE, 939, 940, ...} and SIniDumpKind kDump{kKind, 938, ...}
    EachWord(text, "SKind", [&](SCursor& c) {
        std::string_view numbers;
        if (!c.Space() || !c.Word()) return false;
        c.SkipSpace();
        if (!c.Char('{')) return false;
        c.SkipSpace();
        if (!c.Word()) return false;
        c.SkipSpace();
        if (!c.Char(',') || !c.Until('}', &numbers)) return false;
        for (unsigned n : NumbersIn(numbers)) add(n);
        ++c.at;
        return true;
    });
    EachWord(text, "SIniDumpKind", [&](SCursor& c) {
        unsigned id = 0;
        if (!c.Space() || !c.Word()) return false;
        c.SkipSpace();
        if (!c.Char('{')) return false;
        c.SkipSpace();
        if (!c.Word()) return false;
        c.SkipSpace();
        if (!c.Char(',')) return false;
        c.SkipSpace();
        if (!c.Digits(&id)) return false;
        add(id);
        return true;
    });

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
            unsigned value = 0;
            if (AssignedNumber(text, id, value)) add(value);
            else if (!AssignedFromTable(text, id) && !IsUnsignedParameter(text, id))
                found.unresolved.push_back(id);  // neither a table's entry nor a helper's parameter
        }
        // Anything else reads a trace table, counted above.
    }

    for (const auto& [name, macro] : macros) {
        const size_t position = macro.position;
        for (size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += name.size()) {
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
            size_t open = at + name.size();
            if (open >= text.size() || text[open] != '(') continue;
            // The definition itself names the parameter, not an id.
            size_t lineStart = text.rfind('\n', at);
            std::string before = text.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                             at - (lineStart == std::string::npos ? 0 : lineStart + 1));
            if (EndsInDefine(before)) continue;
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
    std::vector<std::string> texts;
    std::vector<TraceMacros> ownMacros;
    TraceMacros macros;
    for (const fs::path& p : sources) {
        texts.push_back(ReadAll(p));
        ownMacros.push_back(TraceMacrosOf(texts.back()));
        macros.insert(ownMacros.back().begin(), ownMacros.back().end());
    }
    std::map<unsigned, std::set<std::string>> owners;
    for (size_t i = 0; i < sources.size(); ++i) {
        const fs::path& p = sources[i];
        const std::string& text = texts[i];
        SFileIds ids = IdsOf(text, macros);
        const std::string where = fs::relative(p, root).string();
        for (unsigned id : ids.ids) owners[id].insert(where);
        // A trace macro's own parameter is no id of its file.
        const TraceMacros& own = ownMacros[i];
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
