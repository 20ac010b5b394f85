#include "platform/CommandLine.h"

namespace zuvo::cmdline {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> SplitArguments(std::u16string_view text, bool* balanced) {
    std::vector<std::u16string> out;
    size_t i = 0;
    const size_t n = text.size();
    bool inQuotes = false;
    while (true) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        std::u16string arg;
        inQuotes = false;
        while (i < n && (inQuotes || !IsBlank(text[i]))) {
            char16_t c = text[i];
            if (c == u'\\') {
                size_t slashes = 0;
                while (i < n && text[i] == u'\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && text[i] == u'"') {
                    arg.append(slashes / 2, u'\\');
                    if (slashes % 2) {
                        arg.push_back(u'"');
                        ++i;
                    }
                    // An even count leaves the quote to act below.
                } else {
                    arg.append(slashes, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                if (inQuotes && i + 1 < n && text[i + 1] == u'"') {
                    // "" inside quotes: one literal quote, still quoted.
                    arg.push_back(u'"');
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        out.push_back(std::move(arg));
        if (inQuotes) break;  // the open quote ran to the end of the text
    }
    if (balanced) *balanced = !inQuotes;
    return out;
}

Split SplitCommandLine(std::u16string_view line) {
    Split s;
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i < line.size() && line[i] == u'"') {
        size_t close = line.find(u'"', i + 1);
        if (close == std::u16string_view::npos) {
            s.balanced = false;
            s.program = std::u16string(line.substr(i + 1));
            return s;
        }
        s.program = std::u16string(line.substr(i + 1, close - i - 1));
        i = close + 1;
    } else {
        size_t end = i;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        s.program = std::u16string(line.substr(i, end - i));
        i = end;
    }
    bool balanced = true;
    s.args = SplitArguments(line.substr(i), &balanced);
    s.balanced = balanced;
    return s;
}

std::u16string QuoteArgument(std::u16string_view arg) {
    if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string_view::npos) return std::u16string(arg);
    std::u16string out = u"\"";
    size_t slashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++slashes;
            continue;
        }
        if (c == u'"') out.append(slashes * 2 + 1, u'\\');
        else out.append(slashes, u'\\');
        slashes = 0;
        out.push_back(c);
    }
    out.append(slashes * 2, u'\\');
    out.push_back(u'"');
    return out;
}

}  // namespace zuvo::cmdline
