// The script of the window and dialog drivers (`vmprobe window`, `vmprobe
// dialog`): one step a line, blank lines and lines starting with `#`
// skipped. A word with blanks (or with leading or trailing blanks that
// count) is written in double quotes, `\"` and `\n` inside them standing for
// a quote and a line feed (`\\` for a backslash). Every line is read by its
// step's own reader before anything runs, so a line that does not parse is a
// usage error naming its line (exit 1). The steps are in steps.h; the
// grammar is documented in docs/ARCHITECTURE.md ("The window driver").
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm::probe::ui {

// One word of a line: unquoted up to the next blank, or a quoted string.
// Returns the word and what follows it (leading blanks dropped); throws
// UsageError for a quote left open. `quoted` tells whether it was quoted.
struct Word {
    std::string text;
    bool quoted = false;
};
std::pair<Word, std::string> take_word(std::string_view s);

// Every word of `s`.
std::vector<std::string> words(std::string_view s);

// TEXT: the rest of a line, blanks around it dropped; a rest that is one
// quoted string stands for its contents.
std::string text_arg(std::string_view rest);

// A line of the script: its number (from 1), the text as written without
// leading blanks, the step name and what follows it.
struct Line {
    int number = 0;
    std::string text;
    std::string verb;
    std::string rest;
};
std::vector<Line> lines(const std::string& script);

}  // namespace vm::probe::ui
