/*
 * Keeps the program's code, name and version in one record behind a mutex, and works out the
 * version from the start files beside the program when none was assigned. app_version() then asks
 * starter_version(), which relies on find_starter(): a file's name must parse as a start file, its
 * key must beat the best so far, and the version line inside must agree with the name. The answer
 * is stored, so later calls do not search the folder again.
 */
#include "core/services/app_config.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "core/geom/num.h"
#include "core/geom/utf8.h"

namespace vm::app_config {

namespace {

struct Identity {
    std::mutex mu;
    std::string code{DEFAULT_APP_CODE};
    std::string name{DEFAULT_APP_NAME};
    std::optional<std::string> version;  // none until set or first read
};

Identity& identity() {
    static Identity id;
    return id;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Digits, optionally followed by groups of a dot and digits.
bool is_version_text(std::string_view v) {
    if (v.empty() || !is_digit(v.front()) || !is_digit(v.back())) return false;
    // The check of the last character above keeps v[i + 1] in range, since a dot is never last
    // here; "1..2" fails at its first dot.
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!is_digit(v[i]) && !(v[i] == '.' && is_digit(v[i + 1]))) return false;
    return true;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        // U+FFFD counts as a broken sequence unless the text itself spells that character, as the
        // bytes EF BF BD.
        if (utf8::decode(s, i) == U'\uFFFD' && s.substr(at, 3) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

// The value of a version line, or none when the line is not one.
std::optional<std::string> version_of_line(std::string_view line) {
    constexpr std::string_view key = "APP_VERSION";
    if (line.substr(0, key.size()) != key) return std::nullopt;
    std::size_t i = key.size();
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    ++i;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size() || (line[i] != '"' && line[i] != '\'')) return std::nullopt;
    const char quote = line[i++];
    const std::size_t start = i;
    while (i < line.size() && line[i] != '"' && line[i] != '\'') ++i;
    // The value ends at the first quote of either kind, which must match the opening one, so "1'0"
    // is refused.
    if (i >= line.size() || line[i] != quote) return std::nullopt;
    std::string value(line.substr(start, i - start));
    ++i;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i < line.size() && line[i] != '#') return std::nullopt;
    return value;
}

}  // namespace

std::string app_name() {
    Identity& id = identity();
    std::lock_guard lock(id.mu);
    return id.name;
}

std::string app_code() {
    Identity& id = identity();
    std::lock_guard lock(id.mu);
    return id.code;
}

std::string app_version() {
    Identity& id = identity();
    std::lock_guard lock(id.mu);
    // The folder is searched with the mutex held, so other readers wait for the first call, and
    // nothing called from here may use the functions that take this lock: the mutex is not
    // recursive.
    if (!id.version) id.version = starter_version(program_dir());
    return *id.version;
}

void set_identity(std::string code, std::string name, std::string version) {
    Identity& id = identity();
    std::lock_guard lock(id.mu);
    id.code = std::move(code);
    id.name = std::move(name);
    id.version = std::move(version);
}

std::vector<long long> vkey(std::string_view version) {
    std::vector<long long> key;
    std::size_t start = 0;
    // The <= gives an empty text or a trailing dot one last, empty part, so a key holds at least
    // one number.
    while (start <= version.size()) {
        std::size_t dot = version.find('.', start);
        if (dot == std::string_view::npos) dot = version.size();
        key.push_back(num::parse_int(version.substr(start, dot - start)).value_or(0));
        start = dot + 1;
    }
    return key;
}

std::optional<std::string> starter_name_version(std::string_view name) {
    // Besides asking for at least one character of version, this keeps the subtractions below from
    // wrapping around. Vellomar_V1.10.cfg has 18 characters, 10 of prefix and 4 of extension,
    // which leaves 1.10.
    if (name.size() <= STARTER_PREFIX.size() + STARTER_EXT.size()) return std::nullopt;
    if (!iequal(name.substr(0, STARTER_PREFIX.size()), STARTER_PREFIX)) return std::nullopt;
    if (!iequal(name.substr(name.size() - STARTER_EXT.size()), STARTER_EXT)) return std::nullopt;
    const std::string_view v = name.substr(STARTER_PREFIX.size(), name.size() - STARTER_PREFIX.size() - STARTER_EXT.size());
    if (!is_version_text(v)) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> read_version(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (f.bad() || !valid_utf8(text)) return std::nullopt;
    for (std::string_view line : utf8::lines(text)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto v = version_of_line(line)) return v;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_starter(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::filesystem::path> best;
    std::vector<long long> best_key;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        const auto v = starter_name_version(name);
        if (!v) continue;
        std::vector<long long> key = vkey(*v);
        // Compared before the file is opened, so a file that cannot win is not read. Equal keys,
        // such as those of 1.0 and 1.00, keep the earlier file.
        if (best && !(key > best_key)) continue;
        // The texts must match exactly, and a file without a version line fails too. best_key
        // changes only after this check, so a file named 2.0 whose line says 1.9 does not hide a
        // valid 1.10.
        if (read_version(it->path()) != *v) continue;
        best = it->path();
        best_key = std::move(key);
    }
    return best;
}

std::string starter_version(const std::filesystem::path& folder) {
    if (auto p = find_starter(folder)) {
        if (auto v = starter_name_version(p->filename().string())) return *v;
    }
    return "0.0";
}

std::filesystem::path program_dir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read the path is empty; such a folder cannot be listed, and the
    // version becomes "0.0".
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace vm::app_config
