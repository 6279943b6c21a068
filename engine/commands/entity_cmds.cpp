#include "engine/commands/entity_cmds.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "core/edit/clip.h"
#include "core/services/parallel.h"
#include "engine/commands/detail.h"

namespace vm {

using cmd_detail::add_new_entities;
using cmd_detail::counted;
using cmd_detail::unique_ids;

// --- AddEntitiesCmd -------------------------------------------------------------

AddEntitiesCmd::AddEntitiesCmd(Document& doc, std::vector<EntityPtr> ents, std::string_view text,
                               std::optional<Remap> remap)
    : doc_(doc), ents_(std::move(ents)), remap_(std::move(remap)) {
    ents_.erase(std::remove(ents_.begin(), ents_.end(), nullptr), ents_.end());
    set_text(counted(text, ents_.size()));
}

void AddEntitiesCmd::apply() {
    if (first_) {
        layers_.begin(doc_);
        add_new_entities(doc_, ents_);
        layers_.end(doc_);
        if (remap_) clip::remap_links(ents_, *remap_);
        first_ = false;
    } else {
        layers_.put_back(doc_);
        doc_.restore(ents_);
    }
    doc_.notify();
}

void AddEntitiesCmd::revert() {
    for (const EntityPtr& e : ents_)
        if (cmd_detail::present(doc_, *e)) doc_.remove(e->id);
    layers_.take_out(doc_);
    doc_.notify();
}

// --- DeleteEntitiesCmd ----------------------------------------------------------

DeleteEntitiesCmd::DeleteEntitiesCmd(Document& doc, const std::vector<int>& ids, std::string_view text) : doc_(doc) {
    for (int id : unique_ids(ids))
        if (EntityPtr e = doc.entities.get_ptr(id)) ents_.push_back(std::move(e));
    set_text(counted(text, ents_.size()));
}

void DeleteEntitiesCmd::apply() {
    for (const EntityPtr& e : ents_)
        if (cmd_detail::present(doc_, *e)) doc_.remove(e->id);
    doc_.notify();
}

void DeleteEntitiesCmd::revert() {
    doc_.restore(ents_);
    doc_.notify();
}

// --- MoveEntitiesCmd ------------------------------------------------------------

namespace {

// Below twice this many entities a move copies and moves on one thread.
constexpr std::size_t PARALLEL_MIN = 4096;

}  // namespace

MoveEntitiesCmd::MoveEntitiesCmd(Document& doc, const std::vector<int>& ids, double dx, double dy)
    : doc_(doc), ids_(unique_ids(ids)), dx_(dx), dy_(dy) {
    set_text(counted("Przesuń", ids_.size()));
}

MoveEntitiesCmd::~MoveEntitiesCmd() {
    // The held states of a move of everything are let go on every
    // processor: the step that drops an undone move (the next edit) should
    // not wait for 100 000s of frees one by one.
    parallel::for_chunks(held_.size(), PARALLEL_MIN, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) held_[i] = {};
    });
}

void MoveEntitiesCmd::apply() {
    if (!first_) {
        exchange();
        followers_.set(doc_, false);
        doc_.notify();
        return;
    }
    std::vector<EntityPtr> live;
    live.reserve(ids_.size());
    for (int id : ids_)
        if (EntityPtr e = doc_.entities.get_ptr(id)) live.push_back(std::move(e));
    // The states before are copied first, on every processor (a move of
    // everything copies 100 000s of entities): a copy that finds no memory
    // leaves the drawing untouched, and the moves after it allocate nothing.
    held_.assign(live.size(), {});
    std::atomic<bool> short_of_memory{false};
    parallel::for_chunks(live.size(), PARALLEL_MIN, [&](std::size_t b, std::size_t e) {
        try {
            for (std::size_t i = b; i < e; ++i) held_[i] = {live[i], live[i]->held()};
        } catch (const std::bad_alloc&) {  // no exception may leave a split loop
            short_of_memory = true;
        }
    });
    if (short_of_memory) {
        held_.clear();
        throw std::bad_alloc();
    }
    parallel::for_chunks(live.size(), PARALLEL_MIN, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) live[i]->translate(dx_, dy_);
    });
    for (const EntityPtr& e : live) doc_.mark_modified(e->id);
    first_ = false;
    followers_.record(doc_);
    doc_.notify();
}

void MoveEntitiesCmd::revert() {
    followers_.set(doc_, true);
    exchange();
    doc_.notify();
}

std::size_t MoveEntitiesCmd::held_bytes() const {
    std::size_t n = held_.capacity() * sizeof(held_[0]) + ids_.capacity() * sizeof(int);
    for (const auto& [e, held] : held_) n += held->footprint();
    return n;
}

void MoveEntitiesCmd::exchange() {
    for (auto& [e, held] : held_)
        if (cmd_detail::present(doc_, *e)) doc_.swap_state(e->id, *held);
}

}  // namespace vm
