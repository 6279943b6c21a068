// Where the tests find the sources, the build folder and the probe: absolute
// paths that CMake compiles into one small object (tests/support/paths.cpp),
// so a test finds them from any working directory and never writes into the
// source tree. A path that is missing on disk stops the run with a message
// naming it, instead of letting a test read or write somewhere else.
#pragma once

#include <string>

namespace vm::test {

std::string source_dir();
std::string binary_dir();
std::string probe();
std::string crash_inject();  // the fault-injection program of the crash tests
std::string save_helper();   // the second process of the safe-save tests
std::string program();       // the program a user starts

}  // namespace vm::test
