#include "core/services/recent.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/services/backup.h"
#include "core/services/json_in.h"
#include "core/services/own_files.h"
#include "core/services/path_json.h"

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

namespace {

// The list in the file; none when the file is missing, unreadable or not a
// list (the caller then keeps what it has).
std::optional<std::vector<RecentEntry>> read_list(const std::filesystem::path& file) {
    // Only a regular file, never waiting on its open (own_files.h).
    const std::optional<std::string> text = own_files::read_regular(file, MAX_LIST_BYTES);
    if (!text) return std::nullopt;
    const auto parsed = json_in::parse_lenient(*text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::ordered_json& doc = *parsed;
    const auto files = doc.find("files");
    if (files == doc.end() || !files->is_array()) return std::nullopt;
    std::vector<RecentEntry> items;
    for (const auto& e : *files) {
        if (!e.is_object()) continue;
        RecentEntry entry;
        entry.path = path_json::get(e, "path").value_or("");
        if (entry.path.empty() || entry.path.find('\0') != std::string::npos) continue;
        if (const auto t = e.find("time"); t != e.end() && t->is_number()) entry.time = t->get<double>();
        if (const auto pin = e.find("pinned"); pin != e.end() && pin->is_boolean()) entry.pinned = pin->get<bool>();
        items.push_back(std::move(entry));
    }
    return items;
}

// How long a change waits for another program's change of the list: past
// that it goes on without the lock rather than hold up the window.
constexpr auto LOCK_WAIT = std::chrono::seconds(3);

std::optional<backup::SessionLock> lock_list(const std::filesystem::path& file) {
    std::filesystem::path lock_file = file;
    lock_file += ".lock";
    backup::SessionLock lock(lock_file);
    const auto until = std::chrono::steady_clock::now() + LOCK_WAIT;
    while (!lock.acquire()) {
        if (std::chrono::steady_clock::now() > until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return lock;
}

}  // namespace

void RecentFiles::load() {
    items_ = read_list(path_).value_or(std::vector<RecentEntry>{});
    // Changes not yet written stay this instance's view.
    for (const Change& c : pending_) apply(c, items_);
}

bool RecentFiles::write(const std::vector<RecentEntry>& items) const {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const RecentEntry& e : items) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        row["path"] = nullptr;
        row["time"] = e.time;
        row["pinned"] = e.pinned;
        path_json::put(row, "path", e.path);
        files.push_back(std::move(row));
    }
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["files"] = std::move(files);
    const std::string text = doc.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Through the safe save's temporary file of this process: with one name
    // shared by all, a second program's save could open the first's
    // temporary file just as it became the list and cut the live list.
    try {
        backup::safe_write(path_, text);
        own_files::report(true, path_);
        return true;
    } catch (const backup::SaveError&) {
        // The list is a convenience: a list that cannot be written stays as
        // it was, and the main window says once that nothing is kept.
        own_files::report(false, path_);
        return false;
    }
}

void RecentFiles::save() const { write(items_); }

int RecentFiles::apply(const Change& c, std::vector<RecentEntry>& items) {
    const std::string key = c.op == Op::ClearMissing ? std::string() : norm(c.path);
    const auto at = [&] {
        return std::find_if(items.begin(), items.end(), [&](const RecentEntry& e) { return norm(e.path) == key; });
    };
    const std::size_t before = items.size();
    switch (c.op) {
        case Op::Add: {
            bool was_pinned = false;
            if (auto it = at(); it != items.end()) {
                was_pinned = it->pinned;
                items.erase(it);
            }
            items.insert(items.begin(), RecentEntry{c.path, c.time, was_pinned});
            std::size_t unpinned = 0;
            std::erase_if(items, [&](const RecentEntry& e) { return !e.pinned && ++unpinned > MAX_RECENT; });
            break;
        }
        case Op::Pin:
            if (auto it = at(); it != items.end())
                it->pinned = true;
            else
                items.push_back(RecentEntry{c.path, c.time, true});
            break;
        case Op::Unpin:
            if (auto it = at(); it != items.end()) it->pinned = false;
            break;
        case Op::Remove:
            if (auto it = at(); it != items.end()) items.erase(it);
            break;
        case Op::ClearMissing:
            std::erase_if(items, [](const RecentEntry& e) {
                std::error_code ec;
                return !std::filesystem::exists(e.path, ec);
            });
            break;
    }
    return static_cast<int>(before > items.size() ? before - items.size() : 0);
}

int RecentFiles::commit(Change c) {
    const int dropped = apply(c, items_);
    pending_.push_back(std::move(c));
    const std::optional<backup::SessionLock> lock = lock_list(path_);
    // What other programs wrote meanwhile, with this instance's changes on top.
    if (std::optional<std::vector<RecentEntry>> merged = read_list(path_)) {
        for (const Change& p : pending_) apply(p, *merged);
        items_ = std::move(*merged);
    }
    if (write(items_)) pending_.clear();
    return dropped;
}

std::vector<RecentEntry>::iterator RecentFiles::find(const std::string& path) {
    const std::string key = norm(path);
    return std::find_if(items_.begin(), items_.end(), [&](const RecentEntry& e) { return norm(e.path) == key; });
}

std::vector<RecentEntry>::const_iterator RecentFiles::find(const std::string& path) const {
    const std::string key = norm(path);
    return std::find_if(items_.begin(), items_.end(), [&](const RecentEntry& e) { return norm(e.path) == key; });
}

void RecentFiles::add(const std::string& path) { commit(Change{Op::Add, absolute_path(path), now_seconds()}); }

void RecentFiles::set_pinned(const std::string& path, bool pinned) {
    // Unpinning what is not listed writes nothing.
    if (!pinned && find(path) == items_.end()) return;
    commit(Change{pinned ? Op::Pin : Op::Unpin, absolute_path(path), now_seconds()});
}

bool RecentFiles::is_pinned(const std::string& path) const {
    auto it = find(path);
    return it != items_.end() && it->pinned;
}

void RecentFiles::remove(const std::string& path) {
    if (find(path) == items_.end()) return;
    commit(Change{Op::Remove, absolute_path(path), 0});
}

int RecentFiles::clear_missing() {
    const Change c{Op::ClearMissing, {}, 0};
    std::vector<RecentEntry> probe = items_;
    if (apply(c, probe) == 0) return 0;
    return commit(c);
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
