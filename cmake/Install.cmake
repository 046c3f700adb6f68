# Install rules: the library, its public header and a CMake package for find_package(PtIOLite).
include(CMakePackageConfigHelpers)

install(TARGETS ptiolite
  EXPORT PtIOLiteTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(PTIOLITE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/PtIOLite)
install(EXPORT PtIOLiteTargets
  NAMESPACE PtIOLite::
  DESTINATION ${PTIOLITE_CMAKE_DIR})

configure_package_config_file(cmake/PtIOLiteConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PtIOLiteConfig.cmake
  INSTALL_DESTINATION ${PTIOLITE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PtIOLiteConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/PtIOLiteConfig.cmake
  ${PROJECT_BINARY_DIR}/PtIOLiteConfigVersion.cmake
  DESTINATION ${PTIOLITE_CMAKE_DIR})

# pkg-config: ptiolite.pc, relocatable, beside the CMake package in the library folder.
set(PTIOLITE_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH PTIOLITE_PC_TO_PREFIX /${PTIOLITE_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" PTIOLITE_PC_TO_PREFIX "${PTIOLITE_PC_TO_PREFIX}")
if(WIN32)
  # The GNU import library by its file name: -lptiolite would leave the choice between it and
  # the MSVC-style ptiolite.lib beside it to each linker's search order.
  set(PTIOLITE_PC_LIBS "\${libdir}/ptiolite.dll.a")
else()
  set(PTIOLITE_PC_LIBS "-L\${libdir} -lptiolite")
endif()
configure_file(cmake/ptiolite.pc.in ${PROJECT_BINARY_DIR}/ptiolite.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ptiolite.pc DESTINATION ${PTIOLITE_PKGCONFIG_DIR})
