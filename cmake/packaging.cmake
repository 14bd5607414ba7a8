# Installing and packaging. `cmake --install` puts in place the programs, the libraries with
# their public headers and a CMake package (find_package(wtree) gives wtree::console and
# wtree::cipher, over wtree::base, and nothing of the project's inside); CPack makes the .debs
# of that from a Linux build and a .zip of the programs from the Windows build.
include(CMakePackageConfigHelpers)

set(WTREE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/wtree)
install(EXPORT wtree NAMESPACE wtree:: FILE wtreeTargets.cmake DESTINATION ${WTREE_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(cmake/wtreeConfig.cmake.in ${PROJECT_BINARY_DIR}/wtreeConfig.cmake
                              INSTALL_DESTINATION ${WTREE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/wtreeConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/wtreeConfig.cmake ${PROJECT_BINARY_DIR}/wtreeConfigVersion.cmake
        DESTINATION ${WTREE_CMAKE_DIR} COMPONENT development)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)

set(CPACK_PACKAGE_NAME wtree)
set(CPACK_PACKAGE_VENDOR wtree)
set(CPACK_PACKAGE_CONTACT "wtree developers <wtree@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  # The programs and the README, side by side at the top of the archive.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_COMPONENTS_ALL programs)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # Two packages: wtree (the programs, the libraries, their headers and the CMake package) and
  # wtree-mpi, so that installing wtree does not pull in Open MPI.
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_COMPONENTS_ALL programs development)
  if(WTREE_MPI)
    list(APPEND CPACK_COMPONENTS_ALL mpi)
  endif()
  set(CPACK_DEBIAN_MAIN_PACKAGE_NAME wtree)
  set(CPACK_DEBIAN_MPI_PACKAGE_NAME wtree-mpi)
  set(CPACK_DEBIAN_MPI_DESCRIPTION "wtree's trees made by the ranks of an MPI job (Open MPI)")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
if(NOT WIN32)
  cpack_add_component_group(main)
  cpack_add_component_group(mpi)
  cpack_add_component(programs GROUP main)
  cpack_add_component(development GROUP main)
  cpack_add_component(mpi GROUP mpi)
endif()
