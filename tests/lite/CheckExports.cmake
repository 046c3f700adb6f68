# CheckExports.cmake - compares the names a built library exports with the expected list.
# Run with: cmake -DLIBRARY=<file> -DFORMAT=elf|pe -DEXPECTED=<list> -DNM=<nm> -DOBJDUMP=<objdump>
#                 -DCXXFILT=<c++filt> -P CheckExports.cmake
# Names are compared demangled and without their parameter lists, so that one list serves both
# targets (whose text types differ); overloads and constructor variants count once each.

if(FORMAT STREQUAL "elf")
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  set(symbol_regex "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
else()
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  # The export name table follows this heading; each of its rows is "[ n] name".
  string(FIND "${listing}" "[Ordinal/Name Pointer] Table" table_start)
  if(table_start LESS 0)
    message(FATAL_ERROR "no export table in ${LIBRARY}")
  endif()
  string(SUBSTRING "${listing}" ${table_start} -1 listing)
  set(symbol_regex "^[ \t]*\\[ *[0-9]+\\] ([^ ]+)$")
endif()
if(failed)
  message(FATAL_ERROR "cannot list the exports of ${LIBRARY}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(mangled "")
foreach(line IN LISTS lines)
  if(line MATCHES "${symbol_regex}")
    list(APPEND mangled "${CMAKE_MATCH_1}")
  endif()
endforeach()

execute_process(COMMAND ${CXXFILT} ${mangled} OUTPUT_VARIABLE demangled RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot demangle the exports of ${LIBRARY}")
endif()
string(REPLACE "\n" ";" demangled "${demangled}")
set(actual "")
foreach(name IN LISTS demangled)
  if(name STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "\\(.*$" "" name "${name}")
  list(APPEND actual "${name}")
endforeach()
list(REMOVE_DUPLICATES actual)
list(SORT actual)

# A line may start with "elf: " or "pe: " to apply to that format only, or with "c: " for a name
# that is exported exactly as written, unmangled.
file(STRINGS ${EXPECTED} lines REGEX "^[^#]")
set(expected "")
foreach(line IN LISTS lines)
  if(line MATCHES "^c: (.*)$")
    list(FIND mangled "${CMAKE_MATCH_1}" found)
    if(found LESS 0)
      message(FATAL_ERROR "${LIBRARY} does not export ${CMAKE_MATCH_1} unmangled")
    endif()
    list(APPEND expected "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^(elf|pe): (.*)$")
    if(CMAKE_MATCH_1 STREQUAL FORMAT)
      list(APPEND expected "${CMAKE_MATCH_2}")
    endif()
  else()
    list(APPEND expected "${line}")
  endif()
endforeach()
list(SORT expected)

if(NOT actual STREQUAL expected)
  string(REPLACE ";" "\n  " actual_text "${actual}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "exports of ${LIBRARY} differ from ${EXPECTED}\n"
    "exported:\n  ${actual_text}\nexpected:\n  ${expected_text}")
endif()
message(STATUS "exports of ${LIBRARY} match ${EXPECTED}")
