// Tells the toolkit-free log which toolkit the program runs on, for the
// program description in the log's start line and the crash file.
#pragma once

namespace vm::toolkit_info {

// "Qt " and the run-time Qt version, handed to errlog::set_toolkit. The
// entry point calls it at start-up, before the first log entry.
void describe_for_log();

}  // namespace vm::toolkit_info
