# Run at every build: writes OUT with the source's revision as git describes it (abc123def456,
# with -dirty for uncommitted changes; "unknown" outside a git checkout), rewriting it only when
# it changed, so that a build of the same revision compiles nothing anew.
execute_process(COMMAND git -C ${SOURCE} describe --always --dirty --abbrev=12
                OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                RESULT_VARIABLE failed)
if(failed OR revision STREQUAL "")
  set(revision unknown)
endif()
set(content "// Written by the build (cmake/revision.cmake).\n#include \"revision.h\"\n\nconst char wtree_revision[] = \"${revision}\";\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUT} "${content}")
endif()
