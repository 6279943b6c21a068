/*
 * Cuts a script into steps and the remainder of a step into words. The coarse cut, in lines(),
 * takes the verb up to the first blank and leaves quotes in the remainder untouched. Quoting is
 * decoded in take_word() alone, which words() and text_arg() call, so a bad quote throws only once
 * a remainder is read.
 */
#include "tools/probe/ui/script.h"

#include <sstream>

#include "tools/probe/probe.h"

namespace vm::probe::ui {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && blank(s[b])) ++b;
    return s.substr(b);
}

}  // namespace

// Blank input gives an empty unquoted word and "" an empty quoted one, so only `quoted` tells them
// apart.
std::pair<Word, std::string> take_word(std::string_view s) {
    s = skip_blanks(s);
    Word w;
    std::size_t i = 0;
    if (!s.empty() && s[0] == '"') {
        w.quoted = true;
        for (i = 1;; ++i) {
            if (i >= s.size()) throw UsageError("a quote is left open");
            const char c = s[i];
            if (c == '"') {
                ++i;
                break;
            }
            // A backslash as the very last character is kept as text, and the next pass then
            // throws for the open quote.
            if (c == '\\' && i + 1 < s.size()) {
                const char n = s[++i];
                if (n == 'n')
                    w.text.push_back('\n');
                else if (n == '"' || n == '\\')
                    w.text.push_back(n);
                else
                    throw UsageError(std::string("unknown escape \\") + n + " in quotes");
                continue;
            }
            w.text.push_back(c);
        }
        if (i < s.size() && !blank(s[i])) throw UsageError("a quoted word must end at a blank");
    } else {
        while (i < s.size() && !blank(s[i])) w.text.push_back(s[i++]);
    }
    return {std::move(w), std::string(skip_blanks(s.substr(i)))};
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    // Leading blanks go first so that blank input yields no words; take_word() strips them from
    // each later remainder.
    std::string rest(skip_blanks(s));
    while (!rest.empty()) {
        auto [w, r] = take_word(rest);
        out.push_back(std::move(w.text));
        rest = std::move(r);
    }
    return out;
}

std::string text_arg(std::string_view rest) {
    rest = skip_blanks(rest);
    while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
    if (!rest.empty() && rest.front() == '"') {
        auto [w, after] = take_word(rest);
        // With more after the closing quote, as in "a" b, the text is returned raw, quotes
        // included.
        if (after.empty()) return w.text;
    }
    return std::string(rest);
}

std::vector<Line> lines(const std::string& script) {
    std::vector<Line> out;
    std::istringstream in(script);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counted before the skip below, so numbers match the script as written.
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string_view t = skip_blanks(line);
        if (t.empty() || t.front() == '#') continue;
        Line l;
        l.number = n;
        l.text = std::string(t);
        std::size_t sp = 0;
        while (sp < t.size() && !blank(t[sp])) ++sp;
        l.verb = std::string(t.substr(0, sp));
        l.rest = std::string(skip_blanks(t.substr(sp)));
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace vm::probe::ui
