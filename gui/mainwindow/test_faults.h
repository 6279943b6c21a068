// Test-only fault switches of the program's window: faults the crash
// handling, the log and the save must cope with, raised on request so that
// tests can watch the real program meet them. Off unless the variable
// VM_TEST_FAULT names them (comma-separated; unknown names are reported on
// standard error and ignored):
//
//   paint       the active drawing's first paint throws
//   command     the first command-line entry (Enter) throws instead of running
//   worker      a job on the thread pool throws once the window is up
//   qt-warning  the toolkit's font-size warning, once the window is up
//   write       every file the program writes fails as on a full disk
//   props-memory
//               the properties page runs out of memory showing a selection
//               of two objects or more (select all on a drawing of millions)
//   slow-read   every file the window reads takes SLOW_READ longer, its
//               progress moving and a stop heard all the while (a slow
//               disk, a huge drawing); with VM_TEST_READ_GATE naming a
//               file, every read instead waits until that file exists (a
//               test creates it once it has looked at the window while the
//               file is read), its progress at the first tenth and a stop
//               heard, and standard error says as each read leaves the wait
//               whether it went on or was stopped, and as its end reaches
//               the window
//   hold-save   with VM_TEST_SAVE_HOLD naming a file: while that file
//               exists, every save made on the window's thread waits
//               before it puts its file in place (so that another program
//               can save the same file meanwhile), standard error saying
//               as a save begins to wait and as it goes on; not together
//               with `write`
//
//   VM_TEST_FAULT=paint,worker vellomar plate.dxf
//   VM_TEST_FAULT=slow-read VM_TEST_READ_GATE=/tmp/t/otworz vellomar plate.dxf
//   VM_TEST_FAULT=hold-save VM_TEST_SAVE_HOLD=/tmp/t/trzymaj vellomar plate.dxf
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vm {
class MainWindow;
}

namespace vm::test_faults {

inline constexpr std::string_view ENV = "VM_TEST_FAULT";
inline constexpr std::chrono::milliseconds SLOW_READ{8000};
inline constexpr std::string_view READ_GATE_ENV = "VM_TEST_READ_GATE";
inline constexpr std::string_view SAVE_HOLD_ENV = "VM_TEST_SAVE_HOLD";

// The names of the variable's text, trimmed, empty ones dropped.
std::vector<std::string> names(std::string_view text);

// Arms the switches the variable names: those that need no window before the
// window is built (`arm_start`), the others on the built window (`arm`).
// Neither does anything without the variable.
void arm_start();
void arm(MainWindow& window);

}  // namespace vm::test_faults
