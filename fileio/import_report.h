// What a reader made of a drawing file: what it imported and skipped, by
// kind and by reason, its warnings, and the one Polish line that the main
// window shows in its prompt line after opening a file (and the file browser
// in a thumbnail's facts).
//
//   Wczytano 4 obiektów (Linia×3, Łuk×1); pominięto: RAY×2; UWAGA: plik miał
//   1 błędów struktury (naprawione)
//
// The counting map and the line are shared by every reader; the DXF reader's
// report adds the number of dimensions it bound to geometry.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

namespace vm::import_report {

// Counts by key in the order keys were first counted. A key that was never
// counted answers 0. Keys are kept as utf8::printable text (a skip reason
// may carry a type name of raw file bytes); a file of many distinct types
// keeps counting in linear time.
class Counts {
public:
    using Item = std::pair<std::string, std::int64_t>;

    void add(std::string_view key, std::int64_t n = 1);
    void set(std::string_view key, std::int64_t n);
    // Takes one off a key's count; the key disappears at 0. Nothing when the
    // key is not counted.
    void take(std::string_view key);
    std::int64_t get(std::string_view key) const;
    std::int64_t total() const;
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    // In counting order.
    const std::vector<Item>& items() const { return items_; }
    // Largest count first; equal counts in counting order.
    std::vector<Item> ranked() const;
    // "Linia×3, Łuk×1": ranked, each key with "×" and its count.
    std::string text() const;

private:
    Item* find(std::string_view key);
    Item& slot(std::string_view key);

    std::vector<Item> items_;
    std::size_t last_ = 0;  // the key counted last is usually the next one
    // Position by key, kept once there are more keys than a walk should pass.
    std::unordered_map<std::string, std::size_t> index_;
};

// The summary line: "Wczytano" (or fmt and ": wczytano"), the number of
// objects, the imported counts in brackets, "; pominięto: " and the skipped
// counts, "; wymiary przypięte do geometrii: " and `associated` when it is
// not 0, then "; UWAGA: " and each warning.
std::string summary_line(std::string_view fmt, const Counts& imported, const Counts& skipped,
                         const std::vector<std::string>& warnings, std::int64_t associated = 0);

// The report of the DXF reader.
struct ImportReport {
    Counts imported;  // by entity label ("Linia", ...; "obraz podkładowy" per underlay)
    Counts skipped;   // by reason
    std::vector<std::string> warnings;
    int associated = 0;  // dimensions bound to geometry
    std::string fmt;     // format name put first; empty for DXF

    std::string summary() const { return summary_line(fmt, imported, skipped, warnings, associated); }
};

}  // namespace vm::import_report
