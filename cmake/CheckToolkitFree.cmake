# Fails when a toolkit-free target links Qt: by declaration (the link closure
# written at configure time), by use (undefined Qt symbols in its archive) or
# at run time (a Qt library in ldd of an executable built only from them).
set(failed "")

file(STRINGS ${REPORT} lines)
foreach(line IN LISTS lines)
  if(line MATCHES "Qt[0-9]*::|Qt[0-9]*[A-Z][a-z]+")
    list(APPEND failed "declared: ${line}")
  endif()
endforeach()

string(REPLACE "|" ";" ARCHIVES "${ARCHIVES}")
foreach(a IN LISTS ARCHIVES)
  execute_process(COMMAND nm -C --undefined-only ${a} OUTPUT_VARIABLE syms ERROR_QUIET)
  string(REGEX MATCHALL "[^\n]*(Q(String|ByteArray|Object|Painter|Image|Font|Debug|List|Variant|Point|Rect|Size|Color|Pen|Brush|Undo|Json|Core|Gui|Widget|Application|Settings|Locale|File|Dir|Char|Transform)[A-Za-z]*|qt_[a-z_]+)[^\n]*" hits "${syms}")
  if(hits)
    list(GET hits 0 first)
    list(APPEND failed "uses Qt: ${a}: ${first}")
  endif()
endforeach()

string(REPLACE "|" ";" EXECUTABLES "${EXECUTABLES}")
foreach(e IN LISTS EXECUTABLES)
  execute_process(COMMAND ldd ${e} OUTPUT_VARIABLE libs ERROR_QUIET)
  if(libs MATCHES "libQt")
    list(APPEND failed "ldd shows Qt: ${e}")
  endif()
endforeach()

if(failed)
  string(JOIN "\n  " msg ${failed})
  message(FATAL_ERROR "Toolkit-free targets link Qt:\n  ${msg}")
endif()
message(STATUS "toolkit-free targets: no Qt")
