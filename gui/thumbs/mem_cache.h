// The loader's memory of results: path → (the file's key at the time,
// picture, facts), bounded in bytes. A picture of 480 px costs about 0.9 MB,
// so browsing a few thousand drawings would otherwise keep gigabytes for
// the life of the main window; beyond the budget the least recently used
// entries go (the disk cache still answers for them).
//
// GUI thread only: no lock.
#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <utility>

#include "gui/thumbs/thumb_cache.h"

namespace vm::thumbs {

inline constexpr std::size_t MEM_BUDGET = std::size_t(256) << 20;

class MemCache {
public:
    struct Entry {
        std::optional<std::string> key;
        Result result;
    };

    explicit MemCache(std::size_t budget = MEM_BUDGET) : budget_(budget) {}

    // The entry of a path, which becomes the most recently used; null when none.
    const Entry* find(const QString& path);
    // Stores (replacing) the path's entry as the most recently used; older
    // ones go while the whole costs more than the budget (the newest stays).
    void put(const QString& path, Entry e);
    void remove(const QString& path);
    void clear();

    std::size_t size() const { return items_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }
    void set_budget(std::size_t budget);
    bool contains(const QString& path) const { return index_.contains(path); }

    // What an entry is counted as: its picture's bytes and a fixed share for
    // the facts and the book-keeping.
    static std::size_t cost(const Entry& e);

private:
    using Item = std::pair<QString, Entry>;
    std::list<Item> items_;  // most recently used first
    QHash<QString, std::list<Item>::iterator> index_;
    std::size_t bytes_ = 0;
    std::size_t budget_;

    void trim();
};

}  // namespace vm::thumbs
