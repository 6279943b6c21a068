// What one step changed in a drawing: the change set a document hands its
// listeners on notify.
//
// Why: a canvas, a properties panel, a layer panel, the renderer's caches and
// the spatial index each keep something derived from the drawing. Told only
// "something changed", every one of them would have to redraw or diff the
// whole drawing after each edit; told which ids came, went or changed, each
// updates just those, and a step on a drawing of 300 000 entities stays cheap.
//
// Contract:
// - Each id is in at most one of `added`, `removed`, `modified`; lists keep
//   the order in which the ids were first recorded.
// - The net effect counts within one set: an entity added and removed again
//   before the notify is in no list; one removed and put back (undo of a
//   delete, the same object or another of that id) is `modified`; a change
//   to an entity added in the same set leaves it `added`.
// - `layers`, `style`, `underlays` flag changes of the layer table (colour,
//   linetype, visibility, layers added or removed), of the dimension style or
//   scale (every dimension may look different) and of the underlays; `parts`
//   that the list of recognised parts was replaced (an undo gave an earlier
//   one back).
// - `all`: the whole drawing was replaced (a file opened into the tab);
//   listeners start over and the id lists are empty.
//
// Example: a move of ids 4 and 7 through the document gives
//   {added: [], removed: [], modified: [4, 7]}; undoing "add 3 lines" gives
//   {removed: [10, 11, 12]}.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/id_index.h"

namespace vm {

struct ChangeSet {
    std::vector<int> added;
    std::vector<int> removed;
    std::vector<int> modified;
    bool layers = false;
    bool style = false;
    bool underlays = false;
    bool parts = false;
    bool all = false;

    bool empty() const {
        return added.empty() && removed.empty() && modified.empty() && !layers && !style && !underlays && !parts &&
               !all;
    }
};

// Collects the changes of one step under the rules above; the document owns
// one and hands its set out on notify. A recorder that is off records
// nothing (a document nobody listens to).
class ChangeRecorder {
public:
    bool on() const { return on_; }
    // Turning it off also forgets what was recorded.
    void set_on(bool on);

    void added(int id);
    void removed(int id);
    void modified(int id);
    void layers() { layers_ = on_ || layers_; }
    void style() { style_ = on_ || style_; }
    void underlays() { underlays_ = on_ || underlays_; }
    void parts() { parts_ = on_ || parts_; }
    // The whole drawing changed: the id lists are dropped and stay empty.
    void all();

    bool empty() const;
    // The set so far, and the recorder empty again.
    ChangeSet take();

private:
    enum class State : std::uint8_t { Added, Removed, Modified, None };
    // The state recorded for an id, or null.
    State* find(int id);
    void set(int id, State s);
    void change(State& at, State s);

    // A step may name every entity of a large drawing (a move of all of
    // it): the ids are filed in one flat table, no node per id.
    IdIndex at_;              // id -> its place in order_ and states_
    std::vector<int> order_;  // ids in the order first recorded
    std::vector<State> states_;
    std::size_t live_ = 0;  // states other than None
    bool layers_ = false;
    bool style_ = false;
    bool underlays_ = false;
    bool parts_ = false;
    bool all_ = false;
    bool on_ = false;
};

}  // namespace vm
