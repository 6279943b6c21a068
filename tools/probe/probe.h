// vmprobe: a thin headless driver over the libraries for tests, benchmarks
// and checks from outside. Every subcommand lives in its own source file and
// registers itself with VM_PROBE_COMMAND; it calls library code and never
// reimplements it. Output is JSON (nlohmann::ordered_json, fixed key order)
// or one line of text; exit codes: 0 ok, 1 usage, 2 input/reader error.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geom/types.h"

namespace vm {
class Entity;
}

namespace vm {
class Document;
}

namespace vm::probe {

using Json = nlohmann::ordered_json;

// Arguments after the subcommand's name.
// "--name VALUE" for the options a command declares as taking a value,
// "--name" alone for every other option (a flag).
class Args {
public:
    Args(const std::vector<std::string>& items, const std::vector<std::string>& value_options);

    std::size_t size() const { return positional_.size(); }
    const std::vector<std::string>& positional() const { return positional_; }
    const std::string& at(std::size_t i) const;
    double number(std::size_t i) const;     // positional i as a finite double
    long long integer(std::size_t i) const;  // positional i as an integer
    bool flag(std::string_view name) const;  // --name present
    std::optional<std::string> option(std::string_view name) const;  // --name VALUE
    std::vector<std::string> options(std::string_view name) const;   // every --name VALUE, in order
    // --name VALUE as a number (fallback when absent); a bad number is a usage
    // error. Non-finite values are refused unless allowed.
    double number_option(std::string_view name, double fallback, bool allow_nonfinite = false) const;

private:
    std::vector<std::string> positional_;
    std::vector<std::string> flags_;
    std::vector<std::pair<std::string, std::string>> options_;
};

// Bad arguments: printed with the usage, exit code 1.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command {
    std::string name;
    std::string usage;
    std::function<int(Args&)> run;
    std::vector<std::string> value_options = {};
    // Value options and help lines known only once every registry is filled
    // (the dialogs of `vmprobe dialog`); the value options may depend on the
    // arguments (a dialog's own options, after its name).
    std::function<std::vector<std::string>(const std::vector<std::string>& items)> more_value_options = {};
    std::function<std::string()> more_help = {};
};

bool register_command(Command c);
const std::vector<Command>& commands();

// Writes JSON on one line followed by a newline to stdout.
void print_json(const Json& j);

// Reads a whole file, or stdin for "-".
std::string read_input(const std::string& path);

// A JSON argument given inline ("[...]", "{...}", "null") or as a file / "-",
// read with the bounds of json_in; bad JSON is a UserError (BAD_JSON).
Json json_arg(const std::string& arg);

// The start of the message for JSON input that cannot be used.
inline constexpr const char* BAD_JSON = "Nieprawidłowe dane JSON";
// The Polish message for an error of the JSON library met while reading
// the input (a wrong kind of value, a missing element).
std::string json_error_text(const nlohmann::json::exception& e);

// A point as [x, y] and a path as a list of points.
inline Json pt_json(Pt p) { return Json::array({p.x, p.y}); }
inline Json path_json(const Path& path) {
    Json a = Json::array();
    for (const Pt& p : path) a.push_back(pt_json(p));
    return a;
}

// One entity from a clipboard row ({"cls": ..., "st": {...}}); a bad row is a
// UserError (exit code 2).
std::shared_ptr<Entity> entity_from_row(const Json& row);

// A document in the form of `vmprobe import --json`: summary, dxf_version,
// source_units, dimscale, layers, entities (clipboard rows in drawing order).
Json document_json(const Document& doc, const std::string& summary);

}  // namespace vm::probe

// The registration macros name their flag by __COUNTER__, unique within a
// translation unit that holds several sources (a unity build's batch).
#define VM_PROBE_CONCAT2(a, b) a##b
#define VM_PROBE_CONCAT(a, b) VM_PROBE_CONCAT2(a, b)
#define VM_PROBE_COMMAND(...) \
    static const bool VM_PROBE_CONCAT(vm_probe_registered_, __COUNTER__) = ::vm::probe::register_command(__VA_ARGS__)
