# What a cold build costs, chosen on purpose (figures in docs/PERFORMANCE.md,
# "Build and tests"): the program's own code is optimised as it ships, code
# that never ships (tests, their helper programs, the probe in sanitizer
# builds) is compiled for a quick build, the sanitizer build keeps line
# tables only, the test targets and the probe parse the system headers
# once through a precompiled header, and the probe and the core tests are
# compiled a dozen sources at a time (unity builds). None of it changes what
# the suites test.

# ---------------------------------------------------------------- sanitizers
# Address + undefined: UBSan stops at its first report (as ASan does), so a
# report fails the test. Line tables are enough for file and line in every
# report and cost a fraction of full debug information.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(VM_LINE_TABLES -gline-tables-only)
else()
  set(VM_LINE_TABLES -g1)
endif()
macro(vm_sanitizer_flags)
  if(VM_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
  elseif(VM_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                        ${VM_LINE_TABLES} -O1)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  endif()
endmacro()

# ---------------------------------------------------------------- code that does not ship
# Tests and their helpers run the libraries' code as it ships; their own code
# (test bodies, assertions, fixtures) needs no optimiser: -O1 in optimised
# builds, -O0 under a sanitizer (still instrumented; the optimiser is most of
# an instrumented compile). The probe ships in no package but drives the
# benchmarks, so it keeps the build's level outside the sanitizer builds.
if(VM_SANITIZE)
  set(VM_TEST_OPT -O0)
  set(VM_TOOL_OPT -O0)
elseif(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(VM_TEST_OPT -O1)
  set(VM_TOOL_OPT "")
else()
  set(VM_TEST_OPT "")
  set(VM_TOOL_OPT "")
endif()

# vm_test_code(<target> [TOOL]): the optimisation of code that does not ship.
function(vm_test_code target)
  cmake_parse_arguments(A "TOOL" "" "" ${ARGN})
  if(A_TOOL)
    set(opt ${VM_TOOL_OPT})
  else()
    set(opt ${VM_TEST_OPT})
  endif()
  if(opt)
    target_compile_options(${target} PRIVATE ${opt})
  endif()
endfunction()

# ---------------------------------------------------------------- precompiled headers
# For the code that does not ship (tests, the probe, the benchmarks), which
# is most of a build: each of their sources spends more time in GoogleTest,
# the JSON library and the standard library's headers than in itself. Only
# headers that do not belong to the project: they change with a package
# update, not with an edit, so the header is rebuilt rarely and the compiler
# cache keeps hitting (ccache caches the header too; Ccache.cmake sets the
# sloppiness it needs). The program's own libraries do without: a
# precompiled header makes every name of these headers visible to every
# source, which can change which overload a call picks, and the program is
# compiled as its sources say. Every source of a target gets it, new ones
# included, so a test that forgets an include of these still compiles here;
# -DVM_PCH=OFF shows it. Targets of a few sources do without: the header
# costs about as much as three of them.
option(VM_PCH "Precompiled system headers for the larger targets" ON)
set(VM_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <exception>
  <filesystem> <fstream> <functional> <iterator> <limits> <map> <memory> <mutex> <numbers> <optional> <set>
  <span> <sstream> <stdexcept> <string> <string_view> <system_error> <thread> <tuple> <type_traits>
  <unordered_map> <unordered_set> <utility> <variant> <vector>
  <nlohmann/json.hpp>)
set(VM_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

# vm_precompile(<target> [TESTS]): the standard library and JSON headers,
# and GoogleTest for test executables. No toolkit header: the toolkit's
# macros (emit, signals, slots) would reach every source, the toolkit-free
# headers among them.
function(vm_precompile target)
  cmake_parse_arguments(A "TESTS" "" "" ${ARGN})
  if(NOT VM_PCH OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(count LESS 4)
    return()
  endif()
  set(headers ${VM_PCH_STD})
  if(A_TESTS)
    list(APPEND headers ${VM_PCH_TESTS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# ---------------------------------------------------------------- unity builds
# For code that does not ship (the probe, and the test executables that ask
# for it with UNITY in tests/CMakeLists.txt): its sources are compiled a batch
# at a time, each batch one translation unit
# that includes its sources in turn. Most of such a source's cost is what it
# shares with its neighbours (the headers past the precompiled ones, the
# templates both instantiate, the inline code both emit), so a batch pays it
# once. The program's libraries do without, for the reason the precompiled
# header gives: a batch lets one source see another's names, which can change
# which overload a call picks. In a batch a source must not rely on a name of
# its own that a neighbour also declares at file scope (file-local helpers
# carry names of their own; a `using namespace` stays inside a function or a
# named namespace). Worse than a clash that fails the compile is a call that
# quietly picks a neighbour's file-local function of the same name, so a
# target joins only with its whole suite passing. -DVM_UNITY=OFF compiles each source alone:
# quicker while editing a few tests (a batch is rebuilt for an edit of any of
# its sources, and adding a source shifts the batches after it), and the
# check that every source still compiles on its own.
option(VM_UNITY "Compile the tests and the probe in batches of sources" ON)
set(VM_UNITY_BATCH 12 CACHE STRING "Sources per batch of a unity build")

# What keeps the batches honest: `check_batches` (run by scripts/test.sh after
# the Release build) compiles every source of a batched target once more on
# its own, unoptimised so that each function it defines or calls stays in
# its object, and scripts/check_batches.py fails on a file-local name (an
# anonymous namespace's or a static one) that another source of the target
# also defines or calls: in some batch, present or after the batches shift,
# the two would clash or one would quietly call the other's. The second
# compile is of the code that never ships and is left out of `all`.
add_custom_target(check_batches)

# vm_unity(<target>): the target's sources in batches when VM_UNITY is on,
# and their check.
function(vm_unity target)
  if(NOT TARGET ${target})
    return()
  endif()
  vm_batch_check(${target})
  if(NOT VM_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${VM_UNITY_BATCH})
  # A source included into a batch counts as a header to g++, which then
  # warns of every test fixture in an anonymous namespace: true of all of
  # them, and harmless, as each batch is one translation unit.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# vm_batch_check(<target>): <target>_alone, the target's sources as objects
# compiled one by one, with what the target links, its own include folders
# and definitions and its precompiled header, at -O0 (the rest of its
# options only tune the optimiser); <target>_batch_check runs the checker
# on them. Called once the target has its links, folders and header.
function(vm_batch_check target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(dirs ${target} INCLUDE_DIRECTORIES)
  get_target_property(defs ${target} COMPILE_DEFINITIONS)
  get_target_property(pch ${target} PRECOMPILE_HEADERS)
  add_library(${target}_alone OBJECT EXCLUDE_FROM_ALL ${sources})
  set_target_properties(${target}_alone PROPERTIES UNITY_BUILD OFF)
  target_compile_options(${target}_alone PRIVATE -O0)
  foreach(p libs dirs defs pch)
    if(NOT ${p})
      set(${p} "")
    endif()
  endforeach()
  target_link_libraries(${target}_alone PRIVATE ${libs})
  target_include_directories(${target}_alone PRIVATE ${dirs})
  target_compile_definitions(${target}_alone PRIVATE ${defs})
  if(pch)
    target_precompile_headers(${target}_alone PRIVATE ${pch})
  endif()
  add_custom_target(${target}_batch_check
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/check_batches.py ${target} ${CMAKE_CURRENT_SOURCE_DIR}
            "$<TARGET_OBJECTS:${target}_alone>"
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "Names the batches of ${target} could confuse")
  add_dependencies(${target}_batch_check ${target}_alone)
  add_dependencies(check_batches ${target}_batch_check)
endfunction()
