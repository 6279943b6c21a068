// Where an exception was thrown. By the time an uncaught exception reaches
// the handler at the top of an event, its stack has been unwound, so the
// stack is taken at the throw itself: a hook on the runtime's throw routine
// (core/services/throw_hook.cpp, enabled by `enable_hook`, as the crash handling does
// at start-up) keeps the call stack of the last throws, and `of` finds it
// again for the exception being handled. Without the hook every trace is
// empty and the log shows the stack at the point of logging instead.
//
// Frames are described as "file:line" where the program carries line tables
// and as the symbol and offset otherwise, innermost first:
//
//   describe(t) == {{"paint.cpp", 41, "vm::Canvas::paintEvent(QPaintEvent*)", "vellomar"}, ...}
//   short_name(f) == "paint.cpp:41"     (or "_ZN2vm6Canvas10paintEventEP11QPaintEvent+0x2a")
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace vm::throw_trace {

// Return addresses, innermost first (the throw site is element 0).
struct Trace {
    std::vector<std::uintptr_t> pcs;
    bool empty() const { return pcs.empty(); }
};

struct Frame {
    std::string file;      // source file as recorded in the line tables; empty when unknown
    int line = 0;
    std::string function;  // demangled when known
    std::string module;    // base name of the executable or library
    std::string symbol;    // raw symbol name and offset, or module and offset, when there is no line
};

// Installs the hook (idempotent). Returns whether throws are now recorded.
bool enable_hook();
// Whether the hook records throws.
bool hook_enabled();

// The trace recorded when `e` was thrown (looked up by the thrown object),
// empty when it is not known.
Trace of(std::exception_ptr e);
// The current call stack of the calling thread without this function.
Trace here();

// Frames of a trace, innermost first; inlined calls count as frames of their own.
std::vector<Frame> describe(const Trace& t);
// "base-name:line", or the symbol text when the line is unknown.
std::string short_name(const Frame& f);

// A C++ type or symbol name in source form ("St13runtime_error" ->
// "std::runtime_error"); the raw name when it is not a mangled one, "" for null.
std::string demangle(const char* name);

// Called by the hook only: records the stack of the object being thrown,
// and forgets it when the runtime frees the object.
void record_throw(void* thrown_object, const std::uintptr_t* pcs, int n);
void forget_throw(const void* thrown_object);

}  // namespace vm::throw_trace
