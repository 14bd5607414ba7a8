# Helpers that every folder's CMakeLists uses.
include(GNUInstallDirs)
if(WIN32)
  # A Windows package holds its programs and README side by side, with no tree around them.
  set(CMAKE_INSTALL_BINDIR .)
  set(CMAKE_INSTALL_DOCDIR .)
endif()

# wtree_warnings(target...): the project's warnings, as errors when WTREE_WERROR is on.
function(wtree_warnings)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             $<$<BOOL:${WTREE_WERROR}>:-Werror>)
  endforeach()
endfunction()

# wtree_part(target): compiles against its own folder (private headers, included by their bare
# names) and its own include/ (public headers, "<folder>/<name>.h"; internal/ headers there are
# for the project's other libraries and are never installed), and the public include/ of what
# it links; never the source root, so a private header of another library is out of reach.
function(wtree_part target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(
      ${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                       $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/wtree>)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  wtree_warnings(${target})
endfunction()

# wtree_library(target name): a library of the project, exported as wtree::name.
function(wtree_library target name)
  wtree_part(${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  add_library(wtree::${name} ALIAS ${target})
endfunction()

# wtree_install(...): install(...), when the project installs (WTREE_INSTALL).
function(wtree_install)
  if(WTREE_INSTALL)
    install(${ARGN})
  endif()
endfunction()

# wtree_manual_page(PAGE GENERATOR COMPONENT [ARGS...]): the manual page PAGE.1 written at
# build time by GENERATOR (given ARGS, then the page's path) in each language: in English as
# PAGE.1 (what man shows by default) and in Chinese as zh_CN/PAGE.1 (man -L zh_CN, and what man
# shows in a zh_CN locale). Installed with COMPONENT in man1/ and zh_CN/man1/, compressed as
# Debian's policy has manual pages (gzip -9n: no name or time, the same bytes every build).
function(wtree_manual_page page generator component)
  set(english ${CMAKE_CURRENT_BINARY_DIR}/${page}.1)
  set(chinese ${CMAKE_CURRENT_BINARY_DIR}/zh_CN/${page}.1)
  # Each in its language, whatever the builder's locale.
  set(unset --unset=LC_ALL --unset=LC_MESSAGES --unset=LANG --unset=LANGUAGE)
  add_custom_command(OUTPUT ${english} ${english}.gz
                     COMMAND ${CMAKE_COMMAND} -E env ${unset} LANG=en_US.UTF-8
                             $<TARGET_FILE:${generator}> ${ARGN} ${english}
                     COMMAND gzip -9nkf ${english}
                     DEPENDS ${generator} COMMENT "Writing the manual page ${page}.1" VERBATIM)
  add_custom_command(OUTPUT ${chinese} ${chinese}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/zh_CN
                     COMMAND ${CMAKE_COMMAND} -E env ${unset}
                             $<TARGET_FILE:${generator}> ${ARGN} ${chinese}
                     COMMAND gzip -9nkf ${chinese}
                     DEPENDS ${generator} COMMENT "Writing the manual page zh_CN/${page}.1" VERBATIM)
  add_custom_target(${page}_page ALL DEPENDS ${english}.gz ${chinese}.gz)
  wtree_install(FILES ${english}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  wtree_install(FILES ${chinese}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1
                COMPONENT ${component})
endfunction()

# wtree_install_headers(): the public headers of the library in this folder, internal/ left out.
function(wtree_install_headers)
  wtree_install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wtree COMPONENT development
          PATTERN internal EXCLUDE)
endfunction()

# Files that hold user-facing texts: UTF-8 in the source, GBK bytes in the Windows build.
# Only such files get the flag (the standard headers hold literals that GBK can't encode).
function(wtree_texts)
  if(WIN32)
    set_source_files_properties(${ARGN}
                                PROPERTIES COMPILE_OPTIONS "-finput-charset=UTF-8;-fexec-charset=GBK")
  endif()
endfunction()

# wtree_cli11(target [REQUIRED]): CLI11's headers (header-only) for `target`, from a directory
# of their own, so that the Windows build, whose toolchain searches only the mingw root, can
# use the host's copy without the host's other headers. Sets WTREE_HAVE_CLI11 in the caller;
# REQUIRED stops the configuration when CLI11 is missing.
function(wtree_cli11 target)
  find_path(WTREE_CLI11_DIR CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
  if(NOT WTREE_CLI11_DIR)
    if("REQUIRED" IN_LIST ARGN)
      message(FATAL_ERROR "CLI11 (Debian: libcli11-dev) is needed to build ${target}")
    endif()
    set(WTREE_HAVE_CLI11 OFF PARENT_SCOPE)
    return()
  endif()
  set(include ${PROJECT_BINARY_DIR}/cli11)
  if(NOT EXISTS ${include}/CLI)
    file(MAKE_DIRECTORY ${include})
    file(CREATE_LINK ${WTREE_CLI11_DIR}/CLI ${include}/CLI SYMBOLIC)
  endif()
  target_include_directories(${target} SYSTEM PRIVATE ${include})
  set(WTREE_HAVE_CLI11 ON PARENT_SCOPE)
endfunction()

# wtree_json(target): nlohmann-json's headers (header-only) for `target`, the same way as CLI11's
# above, so that the Windows build can use the host's copy.
function(wtree_json target)
  find_path(WTREE_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
  if(NOT WTREE_JSON_DIR)
    message(FATAL_ERROR "nlohmann-json (Debian: nlohmann-json3-dev) is needed to build ${target}")
  endif()
  set(include ${PROJECT_BINARY_DIR}/json)
  if(NOT EXISTS ${include}/nlohmann)
    file(MAKE_DIRECTORY ${include})
    file(CREATE_LINK ${WTREE_JSON_DIR}/nlohmann ${include}/nlohmann SYMBOLIC)
  endif()
  target_include_directories(${target} SYSTEM PRIVATE ${include})
endfunction()
