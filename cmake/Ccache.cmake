# ccache with the source root as base dir, so a fresh clone in another folder
# still hits the cache (paths below the root are hashed relative to it).
# Precompiled headers (cmake/Speed.cmake) need pch_defines and time_macros;
# ccache caches the header too, so every build folder gets the same bytes of
# it and the sources that include it keep hitting.
find_program(VM_CCACHE ccache)
if(VM_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros,pch_defines ${VM_CCACHE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang writes the time into a precompiled header unless told not to.
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
  message(STATUS "ccache: ${VM_CCACHE} (base dir ${CMAKE_SOURCE_DIR})")
endif()
