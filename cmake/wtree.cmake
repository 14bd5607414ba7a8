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

# wtree_library(target name): a library of the project, exported as wtree::name. Its users
# see only the headers under include/ beside its CMakeLists (installed under include/wtree);
# the rest of the source tree is on its own include path alone.
function(wtree_library target name)
  target_include_directories(
    ${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                     $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/wtree>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  add_library(wtree::${name} ALIAS ${target})
  wtree_warnings(${target})
endfunction()

# Files that hold user-facing texts: UTF-8 in the source, GBK bytes in the Windows build.
# Only such files get the flag (the standard headers hold literals that GBK can't encode).
function(wtree_texts)
  if(WIN32)
    set_source_files_properties(${ARGN}
                                PROPERTIES COMPILE_OPTIONS "-finput-charset=UTF-8;-fexec-charset=GBK")
  endif()
endfunction()
