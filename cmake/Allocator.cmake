# The memory allocator of every program built here (the window, the probe,
# tests, benchmarks): jemalloc where it is installed and no sanitizer
# replaces the allocator; its options are core/services/allocator.cpp.
# Without it (not installed, or -DVM_JEMALLOC=OFF) the C library's
# allocator is used and a note says so.
option(VM_JEMALLOC "Allocate with jemalloc on transparent huge pages where it is installed" ON)
macro(vm_allocator target)
  if(VM_JEMALLOC AND NOT VM_SANITIZE)
    pkg_check_modules(JEMALLOC IMPORTED_TARGET jemalloc)
    if(JEMALLOC_FOUND)
      # Seen by every user, so that tuning meant for the C library's
      # allocator (gui/reading/file_read.cpp) is left out where it is unused.
      target_compile_definitions(${target} PUBLIC VM_JEMALLOC)
      target_link_libraries(${target} PUBLIC PkgConfig::JEMALLOC)
      # The options live in a static library's member that nothing calls.
      target_link_options(${target} INTERFACE "LINKER:--undefined=malloc_conf")
    else()
      message(STATUS "jemalloc not found (libjemalloc-dev): the C library's allocator is used")
    endif()
  endif()
endmacro()
