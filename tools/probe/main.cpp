/*
 * Runs one subcommand per process. Commands add themselves to a registry, and main looks up the
 * first argument there, sorts the remaining ones into flags, valued options and positionals, and
 * returns the command's result as the exit status. The accessors of the argument class throw
 * UsageError for bad input, which main reports together with the command's usage line. The other
 * helpers read input, parse JSON and print it for the commands.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "core/geom/num.h"
#include "core/services/errors.h"
#include "core/services/json_in.h"
#include "fileio/qt/svg/svg_reader.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {

namespace {
// Built on first use, so a registration made from another source file's static initializer finds
// the list ready whatever order the files are initialized in.
std::vector<Command>& registry() {
    static std::vector<Command> r;
    return r;
}
}  // namespace

bool register_command(Command c) {
    registry().push_back(std::move(c));
    // The constant result lets a registration stand as the initializer of a static variable.
    return true;
}

const std::vector<Command>& commands() { return registry(); }

// Whether an item after `--name` is its value depends on value_options alone. With "size" listed,
// `a --size 10x20 --v` gives the positional a, the option size = 10x20 and the flag v.
Args::Args(const std::vector<std::string>& items, const std::vector<std::string>& value_options) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& s = items[i];
        // A bare `--` and single-dash items such as `-` or `-5` fail this test and stay
        // positional, which keeps negative numbers and the stdin mark usable as arguments.
        if (s.size() > 2 && s.rfind("--", 0) == 0) {
            const std::string name = s.substr(2);
            bool takes_value = false;
            for (const std::string& v : value_options)
                if (v == name) takes_value = true;
            if (takes_value) {
                if (i + 1 >= items.size()) throw UsageError("option " + s + " needs a value");
                // The value is consumed here unseen, even when it begins with `--` itself.
                options_.emplace_back(name, items[++i]);
            } else {
                flags_.push_back(name);
            }
        } else {
            positional_.push_back(s);
        }
    }
}

const std::string& Args::at(std::size_t i) const {
    // Counted from 1 for the user: at(0) with no positionals reports argument 1.
    if (i >= positional_.size()) throw UsageError("missing argument " + num::int_text(static_cast<long long>(i) + 1));
    return positional_[i];
}

double Args::number(std::size_t i) const {
    const std::string& s = at(i);
    auto v = num::parse_finite(s);
    if (!v) throw UsageError("not a number: " + s);
    return *v;
}

long long Args::integer(std::size_t i) const {
    const std::string& s = at(i);
    auto v = num::parse_int(s);
    if (!v) throw UsageError("not an integer: " + s);
    return *v;
}

bool Args::flag(std::string_view name) const {
    for (const std::string& f : flags_)
        if (f == name) return true;
    return false;
}

// Keeps every occurrence in command-line order, for options that may repeat.
std::vector<std::string> Args::options(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : options_)
        if (k == name) out.push_back(v);
    return out;
}

// The first occurrence wins: `--size 1x1 --size 2x2` gives 1x1.
std::optional<std::string> Args::option(std::string_view name) const {
    for (const auto& [k, v] : options_)
        if (k == name) return v;
    return std::nullopt;
}

// The fallback stands in only for an absent option; a value that does not parse is an error.
double Args::number_option(std::string_view name, double fallback, bool allow_nonfinite) const {
    const auto s = option(name);
    if (!s) return fallback;
    const auto v = allow_nonfinite ? num::parse_double(*s) : num::parse_finite(*s);
    if (!v) throw UsageError("--" + std::string(name) + " needs a number: " + *s);
    return *v;
}

void print_json(const Json& j) {
    // Names read from files may hold bytes that are not UTF-8: replaced,
    // so the line is printed instead of the JSON library's error.
    const std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
}

std::string read_input(const std::string& path) {
    if (path == "-") {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        return ss.str();
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) throw UserError("Nie można otworzyć pliku: " + path);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Only text starting with a bracket or brace, or exactly `null`, is taken as JSON itself. Anything
// else is a path, so `5` names a file and `-` reads standard input.
Json json_arg(const std::string& arg) {
    const bool inline_value = !arg.empty() && (arg.front() == '[' || arg.front() == '{' || arg == "null");
    auto j = json_in::parse(inline_value ? arg : read_input(arg));
    if (!j) throw UserError(BAD_JSON + std::string("."));
    return std::move(*j);
}

std::string json_error_text(const nlohmann::json::exception& e) {
    // The library's own texts are English and name its internals; the
    // message says what is wrong with the input in the program's language.
    std::string what = BAD_JSON;
    // Other kinds of the library's exceptions keep the general text alone.
    if (dynamic_cast<const nlohmann::json::parse_error*>(&e)) what += ": zły zapis";
    else if (dynamic_cast<const nlohmann::json::type_error*>(&e)) what += ": wartość niewłaściwego rodzaju";
    else if (dynamic_cast<const nlohmann::json::out_of_range*>(&e)) what += ": brak oczekiwanej wartości";
    return what + ".";
}

}  // namespace vm::probe

namespace {

void usage(std::FILE* out) {
    std::fputs("usage: vmprobe <command> [arguments]\n\ncommands:\n", out);
    for (const auto& c : vm::probe::commands()) {
        std::fprintf(out, "  %s %s\n", c.name.c_str(), c.usage.c_str());
        if (c.more_help) std::fputs(c.more_help().c_str(), out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "help") {
        // Help that was asked for is a success on stdout; a missing command is an error on stderr
        // with status 1.
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    const std::string name = argv[1];
    // The readers that use the toolkit join the import dispatch, as in the program.
    vm::svg::install();
    // The destructor ends the application on each return below, including those from the handlers.
    struct AppEnd {
        ~AppEnd() { vm::probe::end_app(); }
    } app_end;
    for (const auto& c : vm::probe::commands()) {
        if (c.name != name) continue;
        try {
            const std::vector<std::string> items(argv + 2, argv + argc);
            auto value_options = c.value_options;
            // Names that depend on the actual arguments must be added before the split, or they
            // would become flags and their values positionals.
            if (c.more_value_options)
                for (std::string& o : c.more_value_options(items)) value_options.push_back(std::move(o));
            vm::probe::Args args(items, value_options);
            return c.run(args);
        } catch (const vm::probe::UsageError& e) {
            std::fprintf(stderr, "vmprobe %s: %s\nusage: vmprobe %s %s\n", name.c_str(), e.what(), name.c_str(),
                         c.usage.c_str());
            // Status 1 means the command was called wrongly; 2 means the call was understood but
            // its input or files failed.
            return 1;
        } catch (const vm::UserError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        } catch (const nlohmann::json::exception& e) {
            std::fprintf(stderr, "%s\n", vm::probe::json_error_text(e).c_str());
            return 2;
        } catch (const std::filesystem::filesystem_error& e) {  // a data folder or file that cannot be reached
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }
    // Reached only when no registered name matched, since a match returns from inside the loop.
    std::fprintf(stderr, "vmprobe: unknown command '%s'\n", name.c_str());
    usage(stderr);
    return 1;
}
