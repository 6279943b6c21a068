// Counting of uncaught errors by kind, for the crash handling (gui/crash.h).
// A kind is the exception's type with the place it was thrown from, not its
// message, so the same failure with other numbers in its message is one kind:
//
//   error_key("vm::EditError", frames) == "vm::EditError|trim.cpp:88|modify.cpp:140|canvas_edit.cpp:52|canvas.cpp:310"
//   error_key("std::runtime_error", {})  == "std::runtime_error|"
//
// The key map only grows: a kind is logged at most MAX_LOG_SAME times and
// shown once per run. All threads count under one lock.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/services/throw_trace.h"

namespace vm::error_kinds {

inline constexpr int MAX_LOG_SAME = 3;
// The recovery of one kind runs again only after this pause. A fault raised
// by every repaint would otherwise repaint, fail and recover at full speed,
// since the recovery itself asks for a repaint.
inline constexpr std::chrono::milliseconds RECOVERY_PAUSE{1000};

// The type name, "|", and the innermost four frames as "file:line" joined by "|".
std::string error_key(const std::string& type_name, const std::vector<throw_trace::Frame>& frames);

struct Occurrence {
    int n = 0;              // occurrences of this kind so far, this one included
    bool recover = false;   // whether the recovery runs for this one
};

class Kinds {
public:
    using Clock = std::chrono::steady_clock;

    // Counts one uncaught error of the kind `key` at time `now`.
    Occurrence record(const std::string& key, Clock::time_point now = Clock::now());
    // Uncaught errors since start.
    int count() const;
    // Distinct kinds seen.
    int kinds() const;

private:
    struct Seen {
        int n = 0;
        Clock::time_point last_recovery;
    };
    mutable std::mutex mu_;
    std::map<std::string, Seen> seen_;
    int count_ = 0;
};

}  // namespace vm::error_kinds
