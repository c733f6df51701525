# Configures the project with chosen settings and checks what the configure says:
# the refusals (a release with the stand-in web address, unusable settings) and, for
# accepted settings, the generated header and version resource.
# Run as: cmake -DSOURCE=<tree> -DWORK=<scratch folder> -P ZeltSettingsTest.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# The digests of some game other than the demo.
set(other "${WORK}/other-game.sha1")
file(WRITE "${other}"
     "1111111111111111111111111111111111111111  base.fgd\n"
     "2222222222222222222222222222222222222222  drx.fgd\n"
     "3333333333333333333333333333333333333333  gameinfo.txt\n"
     "4444444444444444444444444444444444444444  maplist.txt\n"
     "5555555555555555555555555555555555555555  maps\\credits.bsp\n")

set(failures 0)
set(case_index 0)

# configure(<name> <expect: fails|passes> <pattern of the output> <cmake -D arguments>...)
function(configure name expect pattern)
  math(EXPR case_index "${case_index} + 1")
  set(case_index ${case_index} PARENT_SCOPE)
  set(build "${WORK}/case-${case_index}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${build}" -DZELT_BUILD_GUI=OFF
            -DZELT_BUILD_TESTS=OFF -DZELT_BUILD_BENCH=OFF ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")  # CMake wraps its messages
  set(ok TRUE)
  if(expect STREQUAL "fails" AND result EQUAL 0)
    set(ok FALSE)
  elseif(expect STREQUAL "passes" AND NOT result EQUAL 0)
    set(ok FALSE)
  elseif(NOT flat MATCHES "${pattern}")
    set(ok FALSE)
  endif()
  if(ok)
    message(STATUS "ok: ${name}")
  else()
    message(STATUS "FAILED: ${name} (expected the configure to ${expect} with \"${pattern}\"):\n${out}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
  set(last_build "${build}" PARENT_SCOPE)
endfunction()

configure("release of the real game with the stand-in address" fails
          "still has the stand-in web address https://qiva.example.org/duskreach/"
          -DCMAKE_BUILD_TYPE=Release "-DZELT_GAME_MANIFEST=${other}")
configure("release with an address on a domain reserved for examples" fails
          "still has the stand-in web address"
          -DCMAKE_BUILD_TYPE=Release "-DZELT_GAME_MANIFEST=${other}"
          "-DZELT_WEB_URL=https://www.EXAMPLE.com/drx")
configure("an address that is no web address" fails "is not a web address"
          "-DZELT_WEB_URL=file:///etc/passwd")
configure("an address with a blank" fails "is not a web address"
          "-DZELT_WEB_URL=https://qiva.fr/a b")
configure("a version that is no version" fails "ZELT_VERSION \"1.x\" must read"
          "-DZELT_VERSION=1.x")
configure("a version number over 16 bits" fails "each number is at most 65535"
          "-DZELT_VERSION=1.70000")
configure("a copyright line of two lines" fails "ZELT_COPYRIGHT must be one line"
          "-DZELT_COPYRIGHT=a\nb")

configure("release of the real game with a real address" passes "Generating done"
          -DCMAKE_BUILD_TYPE=Release "-DZELT_GAME_MANIFEST=${other}"
          "-DZELT_WEB_URL=https://qiva.fr/duskreach/?v=1&l=fr"
          "-DZELT_COPYRIGHT=© 2026 \"QIVA\" \\ équipe" -DZELT_VERSION=2.3.04-rc1)
file(READ "${last_build}/generated/ZBuildSettings.h" header)
file(READ "${last_build}/generated/ZELT_Install.rc" rc)
foreach(expected
        "header|KWebPageAddress[] = u\"https://qiva.fr/duskreach/?v=1&l=fr\""
        "header|KCopyrightLine[] = u\"© 2026 \\\"QIVA\\\" \\\\ équipe\""
        "rc|FILEVERSION 2,3,4,0\n"
        "rc|PRODUCTVERSION 2,3,4,0\n"
        "rc|VALUE \"FileVersion\", \"2.3.04-rc1\""
        "rc|VALUE \"LegalCopyright\", \"© 2026 \"\"QIVA\"\" \\\\ équipe\"")
  string(FIND "${expected}" "|" bar)
  string(SUBSTRING "${expected}" 0 ${bar} where)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${expected}" ${bar} -1 text)
  string(FIND "${${where}}" "${text}" at)
  if(at LESS 0)
    message(STATUS "FAILED: the generated ${where} lacks: ${text}\n${${where}}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} configure case(s) failed")
endif()
