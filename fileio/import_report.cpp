#include "fileio/import_report.h"

#include <algorithm>

#include "core/geom/num.h"
#include "core/geom/utf8.h"

namespace vm::import_report {

namespace {
// Up to this many keys a walk finds a key; beyond, the index does.
constexpr std::size_t WALK_KEYS = 32;
}  // namespace

Counts::Item* Counts::find(std::string_view key) {
    if (last_ < items_.size() && items_[last_].first == key) return &items_[last_];
    if (!index_.empty()) {
        auto it = index_.find(std::string(key));
        if (it == index_.end()) return nullptr;
        last_ = it->second;
        return &items_[last_];
    }
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].first == key) {
            last_ = i;
            return &items_[i];
        }
    return nullptr;
}

Counts::Item& Counts::slot(std::string_view raw) {
    if (Item* it = find(raw)) return *it;
    const std::string key = utf8::printable(raw);
    if (key != raw)
        if (Item* it = find(key)) return *it;
    last_ = items_.size();
    items_.emplace_back(key, 0);
    if (!index_.empty()) {
        index_.emplace(key, last_);
    } else if (items_.size() > WALK_KEYS) {
        for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
    }
    return items_.back();
}

void Counts::add(std::string_view key, std::int64_t n) { slot(key).second += n; }

void Counts::set(std::string_view key, std::int64_t n) { slot(key).second = n; }

void Counts::take(std::string_view key) {
    Item* it = find(key);
    if (!it) return;
    if (--it->second <= 0) {
        items_.erase(items_.begin() + (it - items_.data()));
        index_.clear();
        if (items_.size() > WALK_KEYS)
            for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
    }
    last_ = 0;
}

std::int64_t Counts::get(std::string_view key) const {
    for (const Item& it : items_)
        if (it.first == key) return it.second;
    return 0;
}

std::int64_t Counts::total() const {
    std::int64_t n = 0;
    for (const Item& it : items_) n += it.second;
    return n;
}

std::vector<Counts::Item> Counts::ranked() const {
    std::vector<Item> out = items_;
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.second > b.second; });
    return out;
}

std::string Counts::text() const {
    std::string out;
    for (const Item& it : ranked()) {
        if (!out.empty()) out += ", ";
        out += it.first;
        out += "×";
        out += num::int_text(it.second);
    }
    return out;
}

std::string summary_line(std::string_view fmt, const Counts& imported, const Counts& skipped,
                         const std::vector<std::string>& warnings, std::int64_t associated) {
    std::string s = fmt.empty() ? std::string("Wczytano") : std::string(fmt) + ": wczytano";
    s += " " + num::int_text(imported.total()) + " obiektów";
    if (!imported.empty()) s += " (" + imported.text() + ")";
    if (!skipped.empty()) s += "; pominięto: " + skipped.text();
    if (associated != 0) s += "; wymiary przypięte do geometrii: " + num::int_text(associated);
    // Warnings may name what a file holds (a layer, a pattern) as it is.
    for (const std::string& w : warnings) s += "; UWAGA: " + utf8::printable(w);
    return s;
}

}  // namespace vm::import_report
