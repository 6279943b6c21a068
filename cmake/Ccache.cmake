# ccache with the source root as base dir, so a fresh clone in another folder
# still hits the cache (paths below the root are hashed relative to it).
find_program(VM_CCACHE ccache)
if(VM_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros ${VM_CCACHE})
  message(STATUS "ccache: ${VM_CCACHE} (base dir ${CMAKE_SOURCE_DIR})")
endif()
