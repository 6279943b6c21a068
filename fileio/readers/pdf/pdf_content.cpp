#include "fileio/readers/pdf/pdf_content.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/readers/text_lines.h"

namespace vm::pdf {

namespace {

// Arrays nest at most this deep; deeper ones are passed over whole, without
// descending into them, and kept as "other".
constexpr int kMaxNesting = 32;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool is_delim(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}
bool is_regular(char c) { return !is_space(c) && !is_delim(c); }
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Syntax {};  // something left open at the end

class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    std::string run(const OperationFn& fn) {
        std::vector<Operand> operands;
        operands.reserve(16);
        try {
            for (;;) {
                tick();
                skip_space();
                if (i_ >= s_.size()) break;
                const char c = s_[i_];
                if (c == ')' || c == ']' || c == '}' || c == '>') {
                    ++i_;  // stray closing bracket
                    continue;
                }
                if (is_regular(c) && !starts_number()) {
                    const std::string_view word = regular_run();
                    if (word == "true" || word == "false" || word == "null") {
                        operands.push_back(Operand{});
                        continue;
                    }
                    if (word == "BI") {
                        inline_image();
                        operands.clear();
                        if (!fn("BI", {})) break;
                        continue;
                    }
                    if (!fn(word, operands)) break;
                    operands.clear();
                    continue;
                }
                // No operator takes more than a few dozen: the oldest of a
                // longer run (a stream of numbers and no operator) go.
                if (operands.size() >= MAX_OPERANDS)
                    operands.erase(operands.begin(), operands.begin() + MAX_OPERANDS / 2);
                // Numbers, nearly all of a drawing's operands, are read in
                // place.
                if (starts_number()) {
                    number(operands.emplace_back());
                    continue;
                }
                operands.push_back(operand(0));
            }
        } catch (const Syntax&) {
            return std::string(SYNTAX_ERROR_KIND);
        }
        return {};
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
    unsigned tokens_ = 0;

    // A seam of the read every 4 096 tokens: a stream may hold millions of
    // them before any operator (or in one array) that the reader would see.
    void tick() {
        if ((++tokens_ & 4095u) == 0) read_progress::check();
    }

    void skip_space() {
        while (i_ < s_.size()) {
            if (is_space(s_[i_])) {
                ++i_;
            } else if (s_[i_] == '%') {
                while (i_ < s_.size() && s_[i_] != '\n' && s_[i_] != '\r') ++i_;
            } else {
                break;
            }
        }
    }

    bool starts_number() const {
        std::size_t j = i_;
        if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
        if (j < s_.size() && s_[j] == '.') ++j;
        return j < s_.size() && s_[j] >= '0' && s_[j] <= '9';
    }

    std::string_view regular_run() {
        const std::size_t b = i_;
        while (i_ < s_.size() && is_regular(s_[i_])) ++i_;
        return s_.substr(b, i_ - b);
    }

    Operand operand(int depth) {
        tick();
        skip_space();
        if (i_ >= s_.size()) throw Syntax{};
        const char c = s_[i_];
        Operand o;
        if (c == '/') {
            ++i_;
            o.kind = Operand::Kind::Name;
            o.text = "/";
            while (i_ < s_.size() && is_regular(s_[i_])) {
                if (s_[i_] == '#' && i_ + 2 < s_.size() && hex_value(s_[i_ + 1]) >= 0 && hex_value(s_[i_ + 2]) >= 0) {
                    o.text += static_cast<char>(hex_value(s_[i_ + 1]) * 16 + hex_value(s_[i_ + 2]));
                    i_ += 3;
                } else {
                    o.text += s_[i_++];
                }
            }
            return o;
        }
        if (c == '(') return literal();
        if (c == '<') {
            if (i_ + 1 < s_.size() && s_[i_ + 1] == '<') {
                skip_dict();
                return o;
            }
            return hex_string();
        }
        if (c == '[') {
            if (depth >= kMaxNesting) {
                skip_array();
                return o;
            }
            ++i_;
            o.kind = Operand::Kind::Array;
            for (;;) {
                skip_space();
                if (i_ >= s_.size()) throw Syntax{};
                if (s_[i_] == ']') {
                    ++i_;
                    return o;
                }
                if (is_regular(s_[i_]) && !starts_number()) {
                    regular_run();  // a keyword inside an array
                    continue;
                }
                Operand item = operand(depth + 1);
                if (o.items.size() < MAX_OPERANDS) o.items.push_back(std::move(item));
            }
        }
        if (c == '{' || c == ')' || c == '>' || c == ']' || c == '}') {
            ++i_;
            return o;
        }
        number(o);
        return o;
    }

    // A number: sign, digits, point, digits; what follows it in the same
    // run of regular characters is passed over. "1.2.3" reads as far as it
    // makes a number (1.2).
    void number(Operand& o) {
        const std::size_t b = i_;
        std::size_t j = i_;
        bool negative = false;
        if (s_[j] == '+' || s_[j] == '-') negative = s_[j++] == '-';
        // The digits before a second point added up on the way: up to 15 of
        // them give the value exactly as short_decimal does.
        std::uint64_t whole = 0;
        int digits = 0, decimals = 0, points = 0;
        for (; j < s_.size(); ++j) {
            const char c = s_[j];
            if (c == '.') {
                ++points;
            } else if (c >= '0' && c <= '9') {
                if (points < 2 && ++digits <= 15) {
                    whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
                    decimals += points;
                }
            } else {
                break;
            }
        }
        std::string_view text = s_.substr(b, j - b);
        while (j < s_.size() && is_regular(s_[j])) ++j;
        i_ = j;
        o.kind = Operand::Kind::Number;
        if (digits <= 15) {
            o.decimals = decimals;
            const double v = readers::short_decimal_value(whole, decimals);
            o.num = negative ? -v : v;
            return;
        }
        // More digits: the general parser.
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
        if (const std::size_t second = text.find('.', text.find('.') + 1); second != std::string_view::npos)
            text = text.substr(0, second);
        if (const std::size_t dot = text.find('.'); dot != std::string_view::npos)
            o.decimals = static_cast<int>(text.size() - dot - 1);
        const std::optional<double> v = num::parse_double(text);
        o.num = v && std::isfinite(*v) ? (negative ? -*v : *v) : 0.0;
    }

    Operand literal() {
        ++i_;
        Operand o;
        o.kind = Operand::Kind::String;
        int depth = 1;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '\\') {
                if (i_ < s_.size()) o.text += s_[i_++];
                continue;
            }
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) return o;
            o.text += c;
        }
        throw Syntax{};
    }

    Operand hex_string() {
        ++i_;
        Operand o;
        o.kind = Operand::Kind::String;
        int hi = -1;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '>') {
                if (hi >= 0) o.text += static_cast<char>(hi * 16);
                return o;
            }
            const int v = hex_value(c);
            if (v < 0) continue;
            if (hi < 0) {
                hi = v;
            } else {
                o.text += static_cast<char>(hi * 16 + v);
                hi = -1;
            }
        }
        throw Syntax{};
    }

    // From a "[" to its matching "]" with a counter instead of a call per
    // level: a stream may nest brackets a hundred thousand deep. Strings and
    // dictionaries inside are passed over as wholes (a bracket in them does
    // not count).
    void skip_array() {
        std::size_t depth = 0;
        for (;;) {
            tick();
            skip_space();
            if (i_ >= s_.size()) throw Syntax{};
            const char c = s_[i_];
            if (c == '(') {
                literal();
            } else if (c == '<') {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == '<')
                    skip_dict();
                else
                    hex_string();
            } else {
                ++i_;
                if (c == '[')
                    ++depth;
                else if (c == ']' && --depth == 0)
                    return;
            }
        }
    }

    void skip_dict() {
        i_ += 2;
        int depth = 1;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '(') {
                literal();
            } else if (c == '<' && i_ + 1 < s_.size() && s_[i_ + 1] == '<') {
                i_ += 2;
                ++depth;
            } else if (c == '>' && i_ + 1 < s_.size() && s_[i_ + 1] == '>') {
                i_ += 2;
                if (--depth == 0) return;
            } else if (c == '%') {
                skip_space();
            } else {
                ++i_;
            }
        }
        throw Syntax{};
    }

    // After BI: the image's dictionary up to ID, one white-space character,
    // then the data up to an EI that stands as a word of its own.
    void inline_image() {
        const std::size_t id = find_word("ID", i_);
        if (id == std::string_view::npos) throw Syntax{};
        std::size_t j = id + 2;
        if (j < s_.size() && is_space(s_[j])) ++j;
        const std::size_t end = find_word("EI", j, true);
        if (end == std::string_view::npos) throw Syntax{};
        i_ = end + 2;
    }

    // The next `w` at or after `from` with white space (or the start) before
    // it and white space, a delimiter or the end after it.
    std::size_t find_word(std::string_view w, std::size_t from, bool data = false) const {
        for (std::size_t k = s_.find(w, from); k != std::string_view::npos; k = s_.find(w, k + 1)) {
            const bool before = k == 0 || is_space(s_[k - 1]) || (!data && is_delim(s_[k - 1]));
            const bool after = k + w.size() >= s_.size() || is_space(s_[k + w.size()]) || is_delim(s_[k + w.size()]);
            if (before && after) return k;
        }
        return std::string_view::npos;
    }
};

}  // namespace

std::string for_each_operation(std::string_view bytes, const OperationFn& fn) { return Lexer(bytes).run(fn); }

}  // namespace vm::pdf
