# Packaging.cmake - CPack packages of what the install rules install: one .deb on Linux (the
# library, its headers, CMake and pkg-config files, qdrinfo and the Python package) and one .zip
# on Windows (the DLL, its import libraries and module-definition file, headers, CMake and
# pkg-config files and qdrinfo.exe). Build them with: cpack --config build/<preset>/CPackConfig.cmake
set(CPACK_PACKAGE_NAME ptiolite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${PTIOLITE_PACKAGE_CONTACT}")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The synopsis is the project's description; these lines follow it, each under 80 columns.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The ptiolite library tells whether a QDR drawing is a Forgemont or a
Marlin drawing, which file version it carries and any property of its
Forgemont set, reading only the file's header and its application-information
block. The package holds the shared library with its C++ and C headers, its
CMake and pkg-config files, the command-line tool qdrinfo and the Python
package ptiolite.")
  # The dependencies of the library and qdrinfo, as dpkg-shlibdeps finds them, and the shlibs
  # file through which packages built against the library depend on this one.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  if(PTIOLITE_BUILD_PYTHON)
    # The native module is built for one minor version of the interpreter.
    find_package(Python 3 REQUIRED COMPONENTS Interpreter)
    math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${next_minor})")
  endif()
  # The loader's cache is renewed through the trigger, once per run of dpkg.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/triggers)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageRunPaths.cmake)
endif()

include(CPack)
