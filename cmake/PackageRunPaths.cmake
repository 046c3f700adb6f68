# PackageRunPaths.cmake - run by CPack before it builds the .deb: removes the run paths from the
# programs and modules it packages. The package installs the library into the system's library
# folder, where the loader finds it; a run path there only overrides the system's search.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    file(RPATH_REMOVE FILE ${file})
  endif()
endforeach()
