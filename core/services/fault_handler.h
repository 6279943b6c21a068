// The last word of a process that dies hard (an access violation inside the
// toolkit or a native library, an abort): the stacks of all its threads go
// into the crash file, so a trace is left where nothing can be caught.
//
// `enable` opens the crash file for appending, writes its start line
//
//   --- 2026-12-14 18:40:02  Vellomar 0.53 (źródła) · C++20 (GCC 12.2.0) · Qt 6.4.2 · Linux 6.1.0 (#1 SMP)
//
// and keeps the file open for the life of the process: at the crash nothing
// may be allocated or opened. On SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT
// the failing thread writes
//
//   Awaria: sygnał 11 (SIGSEGV)
//   Wątek 4711 „vellomar” — tu wystąpiła awaria:
//   ./vellomar(+0x1234) [0x55d0c0a01234]
//   ...
//
// then asks every other thread in turn, by a signal of its own, to write its
// stack the same way ("Wątek 4712 „worker”:"), and lets the signal end the
// process as it would have without the handler. The handler runs on an
// alternate signal stack, so a stack overflow is reported too; threads made
// by the program get one with `ThreadAltStack`.
#pragma once

#include <filesystem>
#include <string_view>

namespace vm::fault_handler {

// Opens the file, writes the start line and installs the handlers; false
// (and no handler) when the file cannot be opened or written. A second call
// does nothing and answers as the first did.
bool enable(const std::filesystem::path& crash_file, std::string_view description);
bool enabled();

// An alternate signal stack for the calling thread while the object lives
// (nothing when one is set already).
class ThreadAltStack {
public:
    ThreadAltStack();
    ~ThreadAltStack();
    ThreadAltStack(const ThreadAltStack&) = delete;
    ThreadAltStack& operator=(const ThreadAltStack&) = delete;

private:
    void* mem_ = nullptr;
};

}  // namespace vm::fault_handler
