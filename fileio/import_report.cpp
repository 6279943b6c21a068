#include "fileio/import_report.h"

#include <algorithm>

#include "core/num.h"

namespace vm::import_report {

namespace {

template <class Items>
auto find_key(Items& items, std::size_t& last, std::string_view key) -> decltype(items.data()) {
    if (last < items.size() && items[last].first == key) return &items[last];
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].first == key) {
            last = i;
            return &items[i];
        }
    return nullptr;
}

}  // namespace

void Counts::add(std::string_view key, std::int64_t n) {
    if (Item* it = find_key(items_, last_, key)) {
        it->second += n;
        return;
    }
    last_ = items_.size();
    items_.emplace_back(std::string(key), n);
}

void Counts::set(std::string_view key, std::int64_t n) {
    if (Item* it = find_key(items_, last_, key)) {
        it->second = n;
        return;
    }
    last_ = items_.size();
    items_.emplace_back(std::string(key), n);
}

void Counts::take(std::string_view key) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].first != key) continue;
        if (--items_[i].second <= 0) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        last_ = 0;
        return;
    }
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
    for (const std::string& w : warnings) s += "; UWAGA: " + w;
    return s;
}

}  // namespace vm::import_report
