# CInterfaceDef.cmake - writes the module-definition file of the C interface from the one the
# linker wrote for the whole DLL: its unmangled functions only, by name. The DLL's C++ exports
# carry the MinGW C++ ABI, which no other compiler's host can call, so an MSVC-style import
# library offers none of them.
# Run with: cmake -DLINKER_DEF= -DOUTPUT= -DDLL_NAME= -P CInterfaceDef.cmake
file(STRINGS ${LINKER_DEF} lines)
set(functions "")
foreach(line IN LISTS lines)
  # A line of the linker's list: "    NAME @ORDINAL", perhaps with "DATA" after it.
  if(line MATCHES "^[ \t]+(PtIOLite_[A-Za-z0-9_]+)[ \t]+@[0-9]+[ \t]*$")
    list(APPEND functions ${CMAKE_MATCH_1})
  elseif(line MATCHES "^[ \t]+PtIOLite_")
    message(FATAL_ERROR "unexpected export of the C interface in ${LINKER_DEF}: ${line}")
  endif()
endforeach()
if(NOT functions)
  message(FATAL_ERROR "${LINKER_DEF} lists no function of the C interface")
endif()
list(SORT functions)
list(JOIN functions "\n    " exports)
file(WRITE ${OUTPUT}.tmp "LIBRARY \"${DLL_NAME}\"\nEXPORTS\n    ${exports}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
