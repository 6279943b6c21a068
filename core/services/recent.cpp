#include "core/services/recent.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/services/backup.h"
#include "core/services/json_in.h"
#include "core/services/own_files.h"

namespace vm::recent {

namespace {

// A list file of recent paths is a few kilobytes; anything far larger is not
// ours and is not read into memory.
constexpr std::uintmax_t MAX_LIST_BYTES = 4u << 20;

std::string env_text(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    return v ? std::string(v) : std::string();
}

// Two paths name one entry when their absolute forms agree by the
// operating system's rules: on Windows letter case and slash direction do
// not matter.
std::string norm(const std::string& path) {
    std::string p = absolute_path(path);
#ifdef _WIN32
    for (char& c : p) {
        if (c == '/') c = '\\';
        else if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
#endif
    return p;
}

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::filesystem::path data_dir() {
    std::filesystem::path dir;
    if (std::string v = env_text(DATA_ENV); !v.empty()) {
        dir = v;
    } else {
        std::filesystem::path base;
        if (std::string app = env_text("APPDATA"); !app.empty()) {
            base = app;
        } else {
            const std::string home = env_text("HOME");
            if (home.empty()) throw std::runtime_error("no home folder for the data folder");
            base = std::filesystem::path(home) / ".config";
        }
        dir = base / "Halvern" / "Ostranvelde";
    }
    std::filesystem::create_directories(dir);
    return dir;
}

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

std::string path_key(const std::string& path) { return norm(path); }

RecentFiles::RecentFiles(std::optional<std::filesystem::path> path)
    : path_(path ? std::move(*path) : data_dir() / RECENT_NAME) {
    load();
}

void RecentFiles::load() {
    items_.clear();
    // Only a regular file, never waiting on its open (own_files.h).
    const std::optional<std::string> text = own_files::read_regular(path_, MAX_LIST_BYTES);
    if (!text) return;
    const auto parsed = json_in::parse_lenient(*text);
    if (!parsed || !parsed->is_object()) return;
    const nlohmann::ordered_json& doc = *parsed;
    const auto files = doc.find("files");
    if (files == doc.end() || !files->is_array()) return;
    for (const auto& e : *files) {
        if (!e.is_object()) continue;
        const auto p = e.find("path");
        if (p == e.end() || !p->is_string()) continue;
        RecentEntry entry;
        entry.path = p->get<std::string>();
        if (entry.path.empty() || entry.path.find('\0') != std::string::npos) continue;
        if (const auto t = e.find("time"); t != e.end() && t->is_number()) entry.time = t->get<double>();
        if (const auto pin = e.find("pinned"); pin != e.end() && pin->is_boolean()) entry.pinned = pin->get<bool>();
        items_.push_back(std::move(entry));
    }
}

void RecentFiles::save() const {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const RecentEntry& e : items_) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        row["path"] = e.path;
        row["time"] = e.time;
        row["pinned"] = e.pinned;
        files.push_back(std::move(row));
    }
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["files"] = std::move(files);
    // A path that is not valid UTF-8 (possible on Linux) is written with
    // replacement characters rather than failing the whole list.
    const std::string text = doc.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Through the safe save's temporary file of this process: with one name
    // shared by all, a second program's save could open the first's
    // temporary file just as it became the list and cut the live list.
    try {
        backup::safe_write(path_, text);
        own_files::report(true, path_);
    } catch (const backup::SaveError&) {
        // The list is a convenience: a list that cannot be written stays as
        // it was, and the main window says once that nothing is kept.
        own_files::report(false, path_);
    }
}

std::vector<RecentEntry>::iterator RecentFiles::find(const std::string& path) {
    const std::string key = norm(path);
    return std::find_if(items_.begin(), items_.end(), [&](const RecentEntry& e) { return norm(e.path) == key; });
}

std::vector<RecentEntry>::const_iterator RecentFiles::find(const std::string& path) const {
    const std::string key = norm(path);
    return std::find_if(items_.begin(), items_.end(), [&](const RecentEntry& e) { return norm(e.path) == key; });
}

void RecentFiles::add(const std::string& path) {
    bool was_pinned = false;
    if (auto it = find(path); it != items_.end()) {
        was_pinned = it->pinned;
        items_.erase(it);
    }
    items_.insert(items_.begin(), RecentEntry{absolute_path(path), now_seconds(), was_pinned});
    std::size_t unpinned = 0;
    std::erase_if(items_, [&](const RecentEntry& e) { return !e.pinned && ++unpinned > MAX_RECENT; });
    save();
}

void RecentFiles::set_pinned(const std::string& path, bool pinned) {
    auto it = find(path);
    if (it == items_.end()) {
        if (!pinned) return;
        items_.push_back(RecentEntry{absolute_path(path), now_seconds(), true});
    } else {
        it->pinned = pinned;
    }
    save();
}

bool RecentFiles::is_pinned(const std::string& path) const {
    auto it = find(path);
    return it != items_.end() && it->pinned;
}

void RecentFiles::remove(const std::string& path) {
    auto it = find(path);
    if (it == items_.end()) return;
    items_.erase(it);
    save();
}

int RecentFiles::clear_missing() {
    const std::size_t before = items_.size();
    std::erase_if(items_, [](const RecentEntry& e) {
        std::error_code ec;
        return !std::filesystem::exists(e.path, ec);
    });
    const int dropped = int(before - items_.size());
    if (dropped > 0) save();
    return dropped;
}

std::vector<std::string> RecentFiles::recent() const {
    std::vector<std::string> out;
    for (const RecentEntry& e : items_) out.push_back(e.path);
    return out;
}

std::vector<std::string> RecentFiles::pinned() const {
    std::vector<std::string> out;
    for (const RecentEntry& e : items_)
        if (e.pinned) out.push_back(e.path);
    return out;
}

std::optional<double> RecentFiles::last_time(const std::string& path) const {
    auto it = find(path);
    if (it == items_.end()) return std::nullopt;
    return it->time;
}

}  // namespace vm::recent
