# The scripts configure this tree only through the presets of CMakePresets.json: each
# preset they name exists, and no script spells out a configure of the tree itself
# (its settings would drift from the presets').
# Run as: cmake -DSOURCE=<tree> -P ZeltPresetsTest.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} --list-presets WORKING_DIRECTORY "${SOURCE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE listed ERROR_VARIABLE listed)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "CMakePresets.json does not read:\n${listed}")
endif()
set(problems "")
foreach(preset debug release asan tsan fuzz windows)
  if(NOT listed MATCHES "\"${preset}\"")
    string(APPEND problems "  the preset ${preset} is missing\n")
  endif()
endforeach()

file(GLOB scripts "${SOURCE}/scripts/*.sh")
list(APPEND scripts "${SOURCE}/.ci/run")
foreach(script IN LISTS scripts)
  file(RELATIVE_PATH name "${SOURCE}" "${script}")
  # One list item a line: brackets and semicolons of the shell would merge items.
  file(READ "${script}" text)
  string(REGEX REPLACE "[][;]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(FILTER lines INCLUDE REGEX "cmake[ \t]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#")
      continue()
    endif()
    if(line MATCHES "--preset[ \t]+([A-Za-z0-9_-]+)")
      if(NOT listed MATCHES "\"${CMAKE_MATCH_1}\"")
        string(APPEND problems "  ${name}: unknown preset ${CMAKE_MATCH_1}\n")
      endif()
    elseif(line MATCHES "-S[ \t]+(\\.|\"?\\$root\"?|\"?\\$PWD\"?)([ \t]|$)")
      string(APPEND problems "  ${name}: configures the tree without a preset: ${line}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Scripts and presets disagree:\n${problems}")
endif()
message(STATUS "ok: every script configures the tree through a preset")
