#include "engine/calculator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/analysis/measure.h"
#include "core/geom/num.h"
#include "core/geom/utf8.h"

namespace vm::calc {

namespace {

const std::string E_EMPTY = "Puste wyrażenie.";
const std::string E_LONG = "Za długie wyrażenie.";
const std::string E_ZERO = "Dzielenie przez zero.";
const std::string E_NOT_FINITE = "Wynik nie jest liczbą skończoną.";
const std::string E_POWER = "Za duża potęga.";
const std::string E_NO_ANS = "Nie ma jeszcze poprzedniego wyniku (ans).";
const std::string E_TWO_VALUES = "Najwyżej dwie wartości: =x;y";

std::string quoted(std::string_view s) { return "„" + std::string(s) + "”"; }

[[noreturn]] void cannot(const std::string& reason) { throw CalcError("Nie da się policzyć: " + reason); }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
}

// The text the parser reads from a body whose one leading "=" is gone:
// typographic operators as ASCII, "^" as "**", "Ø" gone (Ø10*2 is 20), the
// decimal comma a point and the argument separator a comma.
std::string prepare(std::string_view body) {
    std::string s(body);
    replace_all(s, "×", "*");
    replace_all(s, "·", "*");
    replace_all(s, "÷", "/");
    replace_all(s, "^", "**");
    replace_all(s, "Ø", "");
    std::replace(s.begin(), s.end(), ',', '.');
    std::replace(s.begin(), s.end(), ';', ',');
    return s;
}

// ---------------------------------------------------------------- syntax

enum class Op { Add, Sub, Mul, Div, FloorDiv, Mod, Pow };

struct Node {
    enum class Kind { Num, Name, Neg, Pos, Bin, Call, Refused } kind;
    double value = 0.0;
    std::string name;  // a name, or the callee's name of a call
    Op op = Op::Add;
    std::vector<std::unique_ptr<Node>> kids;  // operands, or a call's arguments
};
using NodePtr = std::unique_ptr<Node>;

struct SyntaxError {};

NodePtr make(Node::Kind k) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    return n;
}

bool ident_start(char32_t c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && utf8::is_alnum(c)); }
bool ident_char(char32_t c) { return ident_start(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Parser over the prepared text; throws SyntaxError. The grammar, loosest
// first: list (a,b: refused unless it holds a call's arguments), sum, term,
// sign, power (right-associative, its exponent may carry a sign), call or
// atom.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    NodePtr parse() {
        NodePtr n = list();
        skip();
        if (i_ != s_.size()) throw SyntaxError{};
        return n;
    }

private:
    // Nesting deeper than this (about 100 parentheses) is refused as a parse failure, which keeps the
    // recursion bounded whatever is typed.
    static constexpr int MAX_DEPTH = 200;

    std::string_view s_;
    std::size_t i_ = 0;
    int depth_ = 0;

    struct Deeper {
        int& d;
        explicit Deeper(int& depth) : d(depth) {
            if (++d > MAX_DEPTH) throw SyntaxError{};
        }
        ~Deeper() { --d; }
    };

    void skip() {
        while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
    }
    bool at(std::string_view tok) {
        skip();
        return s_.substr(i_, tok.size()) == tok;
    }
    bool eat(std::string_view tok) {
        if (!at(tok)) return false;
        i_ += tok.size();
        return true;
    }
    // Whether the next token can start an operand (so "1," is a list).
    bool operand_follows() {
        skip();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (digit(c) || c == '.' || c == '(' || c == '+' || c == '-') return true;
        std::size_t j = i_;
        return ident_start(utf8::decode(s_, j));
    }

    NodePtr list() {
        NodePtr first = sum();
        if (!at(",")) return first;
        while (eat(",")) {
            if (!operand_follows()) break;
            sum();
        }
        return make(Node::Kind::Refused);
    }

    NodePtr binary(Op op, NodePtr a, NodePtr b) {
        NodePtr n = make(Node::Kind::Bin);
        n->op = op;
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return n;
    }

    NodePtr sum() {
        NodePtr a = term();
        for (;;) {
            if (eat("+")) a = binary(Op::Add, std::move(a), term());
            else if (eat("-")) a = binary(Op::Sub, std::move(a), term());
            else return a;
        }
    }

    NodePtr term() {
        NodePtr a = sign();
        for (;;) {
            if (eat("//")) a = binary(Op::FloorDiv, std::move(a), sign());
            else if (eat("*")) a = binary(Op::Mul, std::move(a), sign());
            else if (eat("/")) a = binary(Op::Div, std::move(a), sign());
            else if (eat("%")) a = binary(Op::Mod, std::move(a), sign());
            else return a;
        }
    }

    NodePtr sign() {
        Deeper d(depth_);
        if (eat("-")) {
            NodePtr n = make(Node::Kind::Neg);
            n->kids.push_back(sign());
            return n;
        }
        if (eat("+")) {
            NodePtr n = make(Node::Kind::Pos);
            n->kids.push_back(sign());
            return n;
        }
        return power();
    }

    NodePtr power() {
        NodePtr base = call();
        if (eat("**")) return binary(Op::Pow, std::move(base), sign());
        return base;
    }

    NodePtr call() {
        NodePtr n = atom();
        while (eat("(")) {
            Deeper d(depth_);
            NodePtr c = make(Node::Kind::Call);
            bool named = false;
            while (!at(")")) {
                // A named argument name=value: parsed, then refused.
                skip();
                const std::size_t mark = i_;
                std::size_t j = i_;
                if (i_ < s_.size() && ident_start(utf8::decode(s_, j))) {
                    name_token();
                    if (eat("=")) named = true;
                    else i_ = mark;
                }
                c->kids.push_back(sum());
                if (!eat(",")) break;
            }
            if (!eat(")")) throw SyntaxError{};
            if (named || n->kind != Node::Kind::Name) {
                n = make(Node::Kind::Refused);
                continue;
            }
            c->name = n->name;
            n = std::move(c);
        }
        return n;
    }

    std::string name_token() {
        const std::size_t start = i_;
        while (i_ < s_.size()) {
            std::size_t j = i_;
            if (!ident_char(utf8::decode(s_, j))) break;
            i_ = j;
        }
        return std::string(s_.substr(start, i_ - start));
    }

    NodePtr atom() {
        skip();
        if (i_ >= s_.size()) throw SyntaxError{};
        const char c = s_[i_];
        if (digit(c) || (c == '.' && i_ + 1 < s_.size() && digit(s_[i_ + 1]))) return number();
        if (c == '(') {
            Deeper d(depth_);
            ++i_;
            if (eat(")")) return make(Node::Kind::Refused);  // an empty list
            NodePtr inner = list();
            if (!eat(")")) throw SyntaxError{};
            return inner;
        }
        std::size_t j = i_;
        if (ident_start(utf8::decode(s_, j))) {
            NodePtr n = make(Node::Kind::Name);
            n->name = name_token();
            return n;
        }
        throw SyntaxError{};
    }

    // digits [. digits] [e [+-] digits], or . digits; "5." is a number too.
    NodePtr number() {
        const std::size_t start = i_;
        while (i_ < s_.size() && digit(s_[i_])) ++i_;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            while (i_ < s_.size() && digit(s_[i_])) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= s_.size() || !digit(s_[i_])) throw SyntaxError{};
            while (i_ < s_.size() && digit(s_[i_])) ++i_;
        }
        // No implicit multiplication and no other notations: 2pi, 1.2.3,
        // 0x10 and 1_000 do not parse.
        if (i_ < s_.size()) {
            std::size_t j = i_;
            if (s_[i_] == '.' || ident_char(utf8::decode(s_, j))) throw SyntaxError{};
        }
        // The lexeme holds only digits, a point and an exponent, so the
        // reader never sees "inf" or "nan"; an exponent past the doubles
        // reads as infinity (then refused as the final value) or zero.
        const auto v = num::parse_double(s_.substr(start, i_ - start));
        if (!v) throw SyntaxError{};
        NodePtr n = make(Node::Kind::Num);
        n->value = *v;
        return n;
    }
};

// ------------------------------------------------------------ evaluation

double to_rad(double deg) { return deg * (std::numbers::pi / 180.0); }
double to_deg(double rad) { return rad * (180.0 / std::numbers::pi); }

[[noreturn]] void domain(const std::string& fn) { cannot("argument poza dziedziną funkcji " + fn); }
[[noreturn]] void out_of_range() { cannot("wynik poza zakresem liczb"); }

void need_args(const std::string& fn, const std::vector<double>& a, std::size_t lo, std::size_t hi) {
    if (a.size() >= lo && a.size() <= hi) return;
    if (lo == hi && lo == 1) cannot("funkcja " + fn + " przyjmuje jeden argument");
    if (lo == hi && lo == 2) cannot("funkcja " + fn + " przyjmuje dwa argumenty");
    if (lo == 1 && hi == 2) cannot("funkcja " + fn + " przyjmuje jeden albo dwa argumenty");
    cannot("funkcja " + fn + " przyjmuje co najmniej dwa argumenty");
}

// A whole number from a finite value (floor, ceil, round).
double whole(const std::string& fn, double x, double (*f)(double)) {
    if (!std::isfinite(x)) domain(fn);
    return f(x);
}

double hypot_all(const std::vector<double>& a) {
    double m = 0.0;
    bool nan = false;
    for (double x : a) {
        if (std::isinf(x)) return HUGE_VAL;
        if (std::isnan(x)) nan = true;
        else m = std::max(m, std::fabs(x));
    }
    if (nan) return std::nan("");
    if (m == 0.0) return 0.0;
    double sum = 0.0;
    for (double x : a) sum += (x / m) * (x / m);
    return m * std::sqrt(sum);
}

double log_of(const std::string& fn, double x) {
    if (std::isnan(x)) return x;
    if (x <= 0.0) domain(fn);
    return std::log(x);
}

double round_even(double x) { return std::nearbyint(x); }  // the default rounding mode: ties to even

struct Func {
    std::string_view name;
    double (*apply)(const std::string& fn, const std::vector<double>& a);
};

double one(const std::string& fn, const std::vector<double>& a) {
    need_args(fn, a, 1, 1);
    return a[0];
}

double trig(const std::string& fn, const std::vector<double>& a, double (*f)(double)) {
    const double x = one(fn, a);
    if (std::isinf(x)) domain(fn);
    return f(to_rad(x));
}

double arc(const std::string& fn, const std::vector<double>& a, double (*f)(double)) {
    const double x = one(fn, a);
    if (std::fabs(x) > 1.0) domain(fn);
    return to_deg(f(x));
}

double fn_sqrt(const std::string& fn, const std::vector<double>& a) {
    const double x = one(fn, a);
    if (x < 0.0) domain(fn);
    return std::sqrt(x);
}
double fn_sin(const std::string& fn, const std::vector<double>& a) { return trig(fn, a, [](double r) { return std::sin(r); }); }
double fn_cos(const std::string& fn, const std::vector<double>& a) { return trig(fn, a, [](double r) { return std::cos(r); }); }
double fn_tan(const std::string& fn, const std::vector<double>& a) { return trig(fn, a, [](double r) { return std::tan(r); }); }
double fn_asin(const std::string& fn, const std::vector<double>& a) { return arc(fn, a, [](double x) { return std::asin(x); }); }
double fn_acos(const std::string& fn, const std::vector<double>& a) { return arc(fn, a, [](double x) { return std::acos(x); }); }
double fn_atan(const std::string& fn, const std::vector<double>& a) { return to_deg(std::atan(one(fn, a))); }
double fn_atan2(const std::string& fn, const std::vector<double>& a) {
    need_args(fn, a, 2, 2);
    return to_deg(std::atan2(a[0], a[1]));
}
double fn_abs(const std::string& fn, const std::vector<double>& a) { return std::fabs(one(fn, a)); }
double fn_round(const std::string& fn, const std::vector<double>& a) { return whole(fn, one(fn, a), round_even); }
double fn_floor(const std::string& fn, const std::vector<double>& a) {
    return whole(fn, one(fn, a), [](double x) { return std::floor(x); });
}
double fn_ceil(const std::string& fn, const std::vector<double>& a) {
    return whole(fn, one(fn, a), [](double x) { return std::ceil(x); });
}
// The first of equal values wins, as does the first value against a NaN.
double fn_min(const std::string& fn, const std::vector<double>& a) {
    need_args(fn, a, 2, SIZE_MAX);
    double m = a[0];
    for (double x : a) if (x < m) m = x;
    return m;
}
double fn_max(const std::string& fn, const std::vector<double>& a) {
    need_args(fn, a, 2, SIZE_MAX);
    double m = a[0];
    for (double x : a) if (x > m) m = x;
    return m;
}
double fn_hypot(const std::string&, const std::vector<double>& a) { return hypot_all(a); }
double fn_log(const std::string& fn, const std::vector<double>& a) {
    const double x = one(fn, a);
    if (std::isnan(x)) return x;
    if (x <= 0.0) domain(fn);
    return std::log10(x);
}
double fn_ln(const std::string& fn, const std::vector<double>& a) {
    need_args(fn, a, 1, 2);
    const double lx = log_of(fn, a[0]);
    if (a.size() == 1) return lx;
    const double lb = log_of(fn, a[1]);
    if (lb == 0.0) throw CalcError(E_ZERO);
    return lx / lb;
}
double fn_exp(const std::string& fn, const std::vector<double>& a) {
    const double x = one(fn, a);
    const double r = std::exp(x);
    if (std::isinf(r) && std::isfinite(x)) out_of_range();
    return r;
}
double fn_rad(const std::string& fn, const std::vector<double>& a) { return to_rad(one(fn, a)); }
double fn_deg(const std::string& fn, const std::vector<double>& a) { return to_deg(one(fn, a)); }

// The functions by lower-case name (24).
constexpr Func FUNCS[] = {
    {"sqrt", fn_sqrt},   {"pierw", fn_sqrt}, {"sin", fn_sin},     {"cos", fn_cos},   {"tan", fn_tan},
    {"tg", fn_tan},      {"asin", fn_asin},  {"acos", fn_acos},   {"atan", fn_atan}, {"arctg", fn_atan},
    {"atan2", fn_atan2}, {"abs", fn_abs},    {"round", fn_round}, {"zaokr", fn_round}, {"floor", fn_floor},
    {"ceil", fn_ceil},   {"min", fn_min},    {"max", fn_max},     {"hypot", fn_hypot}, {"log", fn_log},
    {"ln", fn_ln},       {"exp", fn_exp},    {"rad", fn_rad},     {"deg", fn_deg},
};
static_assert(std::size(FUNCS) == 24);

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The floor quotient of two doubles, as scripting languages compute it
// (through the remainder, so that the quotient and the remainder agree).
double floor_div(double a, double b) {
    double mod = std::fmod(a, b);
    double div = (a - mod) / b;
    if (mod != 0.0) {
        if ((b < 0.0) != (mod < 0.0)) div -= 1.0;
    }
    if (div != 0.0) {
        double f = std::floor(div);
        if (div - f > 0.5) f += 1.0;
        return f;
    }
    return std::copysign(0.0, a / b);
}

double power(double a, double b) {
    if (std::fabs(b) > MAX_EXPONENT) throw CalcError(E_POWER);
    if (a == 0.0 && b < 0.0) throw CalcError(E_ZERO);
    if (a < 0.0 && std::isfinite(a) && std::isfinite(b) && b != std::floor(b))
        cannot("ujemna podstawa potęgi z wykładnikiem niecałkowitym");
    const double r = std::pow(a, b);
    if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) out_of_range();
    return r;
}

class Evaluator {
public:
    Evaluator(std::string_view entry, std::optional<double> ans) : entry_(entry), ans_(ans) {}

    double eval(const Node& n) {
        switch (n.kind) {
        case Node::Kind::Num: return n.value;
        case Node::Kind::Pos: return eval(*n.kids[0]);
        case Node::Kind::Neg: return -eval(*n.kids[0]);
        case Node::Kind::Bin: return binary(n);
        case Node::Kind::Name: return name(n.name);
        case Node::Kind::Call: return call(n);
        case Node::Kind::Refused: throw CalcError("Niedozwolony element w " + quoted(entry_) + ".");
        }
        throw CalcError("Niedozwolony element w " + quoted(entry_) + ".");
    }

private:
    std::string_view entry_;
    std::optional<double> ans_;

    double binary(const Node& n) {
        const double a = eval(*n.kids[0]);
        const double b = eval(*n.kids[1]);
        switch (n.op) {
        case Op::Add: return a + b;
        case Op::Sub: return a - b;
        case Op::Mul: return a * b;
        case Op::Div:
            if (b == 0.0) throw CalcError(E_ZERO);
            return a / b;
        case Op::FloorDiv:
            if (b == 0.0) throw CalcError(E_ZERO);
            return floor_div(a, b);
        case Op::Mod:
            if (b == 0.0) throw CalcError(E_ZERO);
            return num::fmod_floor(a, b);
        case Op::Pow: return power(a, b);
        }
        return 0.0;
    }

    double name(const std::string& typed) const {
        const std::string l = lower(typed);
        if (l == "pi") return std::numbers::pi;
        if (l == "e") return std::numbers::e;
        if (l == "ans") {
            if (!ans_) throw CalcError(E_NO_ANS);
            return *ans_;
        }
        throw CalcError("Nieznana nazwa " + quoted(typed) + ".");
    }

    double call(const Node& n) {
        const std::string l = lower(n.name);
        const Func* f = nullptr;
        for (const Func& g : FUNCS)
            if (g.name == l) f = &g;
        if (!f) throw CalcError("Nieznana funkcja " + quoted(n.name) + ".");
        std::vector<double> args;
        args.reserve(n.kids.size());
        for (const NodePtr& k : n.kids) args.push_back(eval(*k));
        return f->apply(l, args);
    }
};

}  // namespace

namespace {

// One value of `body`, read as it stands (the entry's one "=" already
// dropped, so "==5" stays a fault); messages quote `entry`, the entry as the
// user typed it.
double evaluate_body(std::string_view body, std::string_view entry, std::optional<double> ans) {
    const std::string prepared = prepare(body);
    if (trim(prepared).empty()) throw CalcError(E_EMPTY);
    if (utf8::length(prepared) > MAX_LEN) throw CalcError(E_LONG);
    NodePtr tree;
    try {
        tree = Parser(prepared).parse();
    } catch (const SyntaxError&) {
        throw CalcError("Błąd w wyrażeniu " + quoted(entry) + ".");
    }
    const double v = Evaluator(entry, ans).eval(*tree);
    if (!std::isfinite(v)) throw CalcError(E_NOT_FINITE);
    return v;
}

}  // namespace

double evaluate(std::string_view text, std::optional<double> ans) {
    const std::string_view entry = trim(text);
    return evaluate_body(entry.starts_with('=') ? entry.substr(1) : entry, entry, ans);
}

std::string fmt_input(double v, int dec) {
    std::string s = num::fixed_trim(v, dec);
    if (s.empty() || s == "-0") return "0";
    return s;
}

std::string fmt(double v, int dec) { return num::shown_fixed(v, dec); }

bool is_expr(std::string_view text) {
    const std::string_view t = trim(text);
    return t.starts_with("=") || t.starts_with("@=");
}

std::vector<std::string> split_top(std::string_view body, char sep) {
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (char c : body) {
        if (c == '(') ++depth;
        else if (c == ')') --depth;
        if (c == sep && depth == 0) {
            pieces.emplace_back();
            continue;
        }
        pieces.back() += c;
    }
    return pieces;
}

Expansion expand(std::string_view text, std::optional<double> ans) {
    if (!is_expr(text)) return {std::string(text), {}};
    const std::string_view t = trim(text);
    const bool relative = t.starts_with("@=");
    const std::vector<std::string> pieces = split_top(t.substr(relative ? 2 : 1));
    if (pieces.size() > 2) throw CalcError(E_TWO_VALUES);
    Expansion out;
    if (relative) out.text = "@";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const double v = evaluate_body(trim(pieces[i]), t, ans);
        out.values.push_back(v);
        if (i > 0) out.text += ";";
        out.text += fmt_input(v);
    }
    return out;
}

double mass_kg(double area_mm2, double thickness_mm, double density_g_cm3) {
    return analysis::mass_kg(area_mm2, thickness_mm, density_g_cm3);
}

}  // namespace vm::calc
