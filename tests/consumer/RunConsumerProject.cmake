# RunConsumerProject.cmake - configures and builds the consumer project, which adds ptiolite's
# source tree with add_subdirectory, checks that none of ptiolite's compile commands turns warnings
# into errors, and runs the program on a drawing.
# Run with: cmake -DSOURCE_DIR= -DPROJECT_DIR= -DWORK_DIR= -DDRAWING= [-DTOOLCHAIN=] [-DEMULATOR=]
#                 [-DJOBS=] -P RunConsumerProject.cmake
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT JOBS)
  set(JOBS 2)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../RunSteps.cmake)

set(configure ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK_DIR} -G Ninja
  -DPTIOLITE_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${WORK_DIR} --parallel ${JOBS})

# Every source of the library was compiled with its warnings, and none with them as errors.
file(READ ${WORK_DIR}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(library_sources 0)
foreach(index RANGE ${last})
  string(JSON file GET "${commands}" ${index} file)
  string(JSON command GET "${commands}" ${index} command)
  if(NOT file MATCHES "^${SOURCE_DIR}/(lite|drawing|propset|bridge|platform)/")
    continue()
  endif()
  math(EXPR library_sources "${library_sources} + 1")
  if(NOT command MATCHES "(^| )-Wall( |$)")
    message(FATAL_ERROR "${file} was compiled without the library's warnings: ${command}")
  endif()
  if(command MATCHES "(^| )-Werror")
    message(FATAL_ERROR "${file} was compiled with warnings as errors: ${command}")
  endif()
endforeach()
if(library_sources LESS 5)
  message(FATAL_ERROR "only ${library_sources} of the library's sources were compiled")
endif()

set(program ${WORK_DIR}/ptiolite_consumer)
if(EMULATOR)
  set(program ${EMULATOR} ${program}.exe)
endif()
run(${program} ${DRAWING})
