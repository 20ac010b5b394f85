// Command lines as Windows programs receive them: one text that the started
// program splits into its arguments. Here a program is always started with
// an argument vector (never through a shell), so the text is split first,
// by the rules the C run time of the product's compiler applies:
// - arguments are separated by spaces and tabs outside double quotes;
// - a double quote opens or closes a quoted part (it is not kept); inside
//   one, "" gives one quote and the part goes on;
// - 2n backslashes before a quote give n backslashes and the quote acts;
//   2n+1 give n backslashes and a literal quote; backslashes elsewhere are
//   kept as they are;
// - "" on its own is an empty argument.
// The program's name (the first word) follows the loader's simpler rule: in
// quotes up to the next quote, else up to the first space or tab.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuvo::cmdline {

struct Split {
    std::u16string program;            // the first word, quotes removed
    std::vector<std::u16string> args;  // the words after it
    bool balanced = true;              // false: a quote was left open
};

// Splits a whole command line (program first).
Split SplitCommandLine(std::u16string_view line);
// Splits parameter text alone (no program word).
std::vector<std::u16string> SplitArguments(std::u16string_view text, bool* balanced = nullptr);
// Quotes one argument so that SplitArguments gives it back unchanged.
std::u16string QuoteArgument(std::u16string_view arg);

}  // namespace zuvo::cmdline
