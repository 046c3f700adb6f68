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

if(WIN32)
  # Hosts of MSVC and other compilers: the C interface's module-definition file ptiolite.def and
  # an MSVC-style import library ptiolite.lib made from it, beside the GNU ptiolite.dll.a.
  set(linker_def ${PROJECT_BINARY_DIR}/ptiolite-linker.def)
  set(PTIOLITE_DEF ${PROJECT_BINARY_DIR}/ptiolite.def)
  set(PTIOLITE_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/ptiolite.lib)
  find_program(PTIOLITE_DLLTOOL NAMES llvm-dlltool x86_64-w64-mingw32-dlltool REQUIRED)
  target_link_options(ptiolite PRIVATE -Wl,--output-def,${linker_def})
  add_custom_command(TARGET ptiolite POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DLINKER_DEF=${linker_def} -DOUTPUT=${PTIOLITE_DEF}
      -DDLL_NAME=$<TARGET_FILE_NAME:ptiolite> -P ${PROJECT_SOURCE_DIR}/cmake/CInterfaceDef.cmake
    COMMAND ${PTIOLITE_DLLTOOL} -m i386:x86-64 -D $<TARGET_FILE_NAME:ptiolite> -d ${PTIOLITE_DEF}
      -l ${PTIOLITE_MSVC_IMPORT_LIBRARY}
    BYPRODUCTS ${linker_def} ${PTIOLITE_DEF} ${PTIOLITE_MSVC_IMPORT_LIBRARY}
    VERBATIM)
  install(FILES ${PTIOLITE_DEF} ${PTIOLITE_MSVC_IMPORT_LIBRARY}
    DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

set(PTIOLITE_PACKAGE_CONTACT
  "ptiolite maintainers <maintainers@users.noreply.c-seed-29348a03.example>" CACHE STRING
  "Who answers for the packages: name and mail address")

if(NOT WIN32)
  # Documents of a Linux installation: the manual page of qdrinfo and its bash completion, and
  # the copyright and change log that a Debian package carries; compressed as Debian wants them.
  set(PTIOLITE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ptiolite)
  string(TIMESTAMP PTIOLITE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  set(compressed ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/changelog)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz doc/copyright DESTINATION ${PTIOLITE_DOC_DIR})
  install(FILES doc/lintian-overrides RENAME ptiolite
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
  if(PTIOLITE_BUILD_TOOLS)
    list(APPEND compressed ${PROJECT_BINARY_DIR}/qdrinfo.1.gz)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/qdrinfo.1.gz
      COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/doc/qdrinfo.1 > ${PROJECT_BINARY_DIR}/qdrinfo.1.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/qdrinfo.1)
    install(FILES ${PROJECT_BINARY_DIR}/qdrinfo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES doc/qdrinfo-completion.bash RENAME qdrinfo
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endif()
  add_custom_target(ptiolite_documents ALL DEPENDS ${compressed})
endif()
