# The include boundary (cmake/ZeltIncludeCheck.cmake) on a copy of the tree: each case
# adds one include to one file and the configure must stop, naming it; after a clean
# configure, the same kind of include added later must stop the build.
# Run as: cmake -DSOURCE=<tree> -DWORK=<scratch folder> -P ZeltIncludesTest.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
set(tree "${WORK}/tree")
file(MAKE_DIRECTORY "${tree}")
foreach(item CMakeLists.txt cmake platform util patcher hash ui log app tools testsupport res
             bench fuzz)
  file(COPY "${SOURCE}/${item}" DESTINATION "${tree}")
endforeach()

set(failures 0)
set(options -DZELT_BUILD_GUI=OFF -DZELT_BUILD_TESTS=ON -DZELT_BUILD_BENCH=OFF)

# planted(<file> <include> <command...>): runs the command with `#include "<include>"`
# added to <file>; the command must fail and say which file includes what.
function(planted file include)
  file(READ "${tree}/${file}" before)
  file(APPEND "${tree}/${file}" "#include \"${include}\"\n")
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(WRITE "${tree}/${file}" "${before}")
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  string(FIND "${flat}" "${file} (" at_file)
  string(FIND "${flat}" "includes \"${include}\"" at_include)
  if(result EQUAL 0 OR at_file LESS 0 OR at_include LESS 0)
    message(STATUS "FAILED: ${file} including ${include} was not stopped:\n${out}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  else()
    message(STATUS "ok: ${file} including ${include} stopped")
  endif()
endfunction()

set(index 0)
foreach(case
        # A layer including a higher one's header.
        "platform/ZPaths.cpp|patcher/game/ZDRPatcher.h"
        "util/ZCodePage.h|patcher/text/ZTextFile.h"
        # Two libraries of one layer (they may not link each other).
        "hash/ZHash.cpp|patcher/text/ZTextFile.h"
        # A lower layer that the library does not link.
        "patcher/report/ZReport.cpp|hash/ZHash.h"
        # The test support, the data builder and the demo keep to what they link.
        "testsupport/ZTestUtil.h|tools/ZDemo.h"
        "testsupport/ZFaultFileSystem.cpp|patcher/game/ZWalkJournal.h"
        "tools/ZDataBuilder.cpp|testsupport/ZTestUtil.h"
        "tools/ZDemo.cpp|testsupport/ZFaultFileSystem.h"
        # A header that only its folder owns (no source of that name).
        "platform/ZSteamKeyValues.cpp|patcher/report/ZExecutor.h")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 include)
  math(EXPR index "${index} + 1")
  planted("${file}" "${include}" ${CMAKE_COMMAND} -S "${tree}" -B "${WORK}/case-${index}"
          ${options})
endforeach()

# Configured clean, the build checks the includes again before compiling.
set(build "${WORK}/clean")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${tree}" -B "${build}" ${options}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the copy of the tree does not configure:\n${out}")
endif()
planted("util/ZAtomicFile.cpp" "patcher/report/ZReport.h" ${CMAKE_COMMAND} --build "${build}"
        --target zelt_include_check)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include case(s) were not stopped")
endif()
