# RunHostProject.cmake - installs the built library into a fresh prefix, builds a host project
# against it with find_package(PtIOLite) and runs its program with one argument.
# Run with: cmake -DBUILD_DIR= -DPROJECT_DIR= -DPROGRAM= -DARGUMENT= -DWORK_DIR= [-DTOOLCHAIN=]
#                 [-DEMULATOR=] [-DHOST_FLAGS=]
#                 -P RunHostProject.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

include(${CMAKE_CURRENT_LIST_DIR}/../RunSteps.cmake)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(configure ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK_DIR}/build -G Ninja
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
# A cross build searches packages only below its target's root; name the package folder itself.
if(TOOLCHAIN)
  list(APPEND configure -DPtIOLite_DIR=${prefix}/lib/cmake/PtIOLite)
endif()
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
# The flags serve whichever language the host project is written in.
if(HOST_FLAGS)
  list(APPEND configure -DCMAKE_CXX_FLAGS=${HOST_FLAGS} -DCMAKE_C_FLAGS=${HOST_FLAGS})
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

set(host ${WORK_DIR}/build/${PROGRAM})
if(EMULATOR)
  # A Windows host finds the DLL beside its executable, as an installed application would.
  file(COPY ${prefix}/bin/ptiolite.dll DESTINATION ${WORK_DIR}/build)
  set(host ${EMULATOR} ${host}.exe)
endif()
run(${host} ${ARGUMENT})
