# The program's own settings, chosen when it is configured:
#   ZELT_WEB_URL    the project's web page (opened from the copyright line, named by the
#                   success messages)
#   ZELT_COPYRIGHT  the copyright line of the main window
#   ZELT_VERSION    the program's version: archive names and the Windows version resource
# They are written into ${CMAKE_BINARY_DIR}/generated/ZBuildSettings.h (read through
# app/ZSettings.h) and, on Windows, into the version resource.
#
# A release build (CMAKE_BUILD_TYPE Release with the digests of a game other than the
# demo) refuses the stand-in web address: players would be sent to a page that does
# not exist.

set(ZELT_STAND_IN_WEB_URL "https://qiva.example.org/duskreach/")
set(ZELT_WEB_URL "${ZELT_STAND_IN_WEB_URL}" CACHE STRING
    "The project's web page, opened from the copyright line and named by the success messages")
set(ZELT_COPYRIGHT "© 2025 Équipe QIVA" CACHE STRING "The copyright line of the main window")
set(ZELT_VERSION "1.0.0" CACHE STRING
    "The program's version (MAJOR.MINOR[.PATCH[.BUILD]][-LABEL]): archive names, version resource")

include(${CMAKE_CURRENT_LIST_DIR}/../patcher/game/GameVersion.cmake)

# zelt_is_stand_in_url(<url> <out>): true for our stand-in and for any address on the
# domains reserved for examples (example.org, .com, .net and their sub-domains).
function(zelt_is_stand_in_url url out)
  set(result FALSE)
  if(url STREQUAL ZELT_STAND_IN_WEB_URL)
    set(result TRUE)
  elseif(url MATCHES "^[A-Za-z]+://([^/:?#]*)")
    string(TOLOWER "${CMAKE_MATCH_1}" host)
    if(host MATCHES "(^|\\.)example\\.(org|com|net)$")
      set(result TRUE)
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# zelt_check_settings(): fails the configure with a clear message on a setting the
# program cannot use, and on a release build that still has the stand-in address.
# Sets ZELT_VERSION_MAJOR, _MINOR, _PATCH and _BUILD (0 when not given).
function(zelt_check_settings)
  if(NOT ZELT_WEB_URL MATCHES "^https?://[^ \t\r\n\"<>\\\\]+$")
    message(FATAL_ERROR "ZELT_WEB_URL \"${ZELT_WEB_URL}\" is not a web address: it must start "
                        "with https:// (or http://) and hold no blank, quote, angle bracket or "
                        "backslash")
  endif()
  if(ZELT_COPYRIGHT STREQUAL "" OR ZELT_COPYRIGHT MATCHES "[\r\n\t]")
    message(FATAL_ERROR "ZELT_COPYRIGHT must be one line of text, not empty")
  endif()
  if(NOT ZELT_VERSION MATCHES "^([0-9]+)\\.([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?(-[0-9A-Za-z.]+)?$")
    message(FATAL_ERROR "ZELT_VERSION \"${ZELT_VERSION}\" must read MAJOR.MINOR[.PATCH[.BUILD]] "
                        "with an optional -LABEL of letters, digits and dots (for example "
                        "1.2.0 or 1.2.0-beta1): it names the archives and the version resource")
  endif()
  set(parts "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_4}" "${CMAKE_MATCH_6}")
  set(names MAJOR MINOR PATCH BUILD)
  foreach(index RANGE 3)
    list(GET parts ${index} part)
    list(GET names ${index} name)
    if(part STREQUAL "")
      set(part 0)
    endif()
    if(part GREATER 65535)
      message(FATAL_ERROR "ZELT_VERSION \"${ZELT_VERSION}\": each number is at most 65535 "
                          "(the Windows version resource holds 16 bits each)")
    endif()
    math(EXPR part "${part}")  # drops leading zeros
    set(ZELT_VERSION_${name} ${part} PARENT_SCOPE)
  endforeach()

  zelt_read_game_manifest("${ZELT_GAME_MANIFEST}" chosen)
  zelt_read_game_manifest("${CMAKE_SOURCE_DIR}/res/game-version.sha1" demo)
  set(is_demo TRUE)
  foreach(index RANGE 4)
    if(NOT chosen_${index} STREQUAL demo_${index})
      set(is_demo FALSE)
    endif()
  endforeach()
  zelt_is_stand_in_url("${ZELT_WEB_URL}" stand_in)
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT is_demo AND stand_in)
    message(FATAL_ERROR
            "This release build (Release, game manifest ${ZELT_GAME_MANIFEST}) still has the "
            "stand-in web address ${ZELT_WEB_URL}: the success messages and the copyright line "
            "would send players to a page that does not exist. Configure with "
            "-DZELT_WEB_URL=https://<the project's page>")
  endif()
endfunction()

# zelt_c_string(<text> <out>): the text as the inside of a C++ or resource string literal.
function(zelt_c_string text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# zelt_rc_string(<text> <out>): the text as the inside of a resource script's string.
function(zelt_rc_string text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes generated/ZBuildSettings.h, and generated/ZELT_Install.rc and zelt-pack.rc from
# res/ZELT_Install.rc.in and res/zelt-pack.rc.in.
function(zelt_generate_settings)
  zelt_check_settings()
  zelt_c_string("${ZELT_WEB_URL}" url)
  zelt_c_string("${ZELT_COPYRIGHT}" copyright)
  zelt_c_string("${ZELT_VERSION}" version)
  set(content "// Generated by CMake from ZELT_WEB_URL, ZELT_COPYRIGHT and ZELT_VERSION; do not edit.\n#pragma once\n\n")
  string(APPEND content "inline constexpr char16_t KWebPageAddress[] = u\"${url}\";\n"
         "inline constexpr char16_t KCopyrightLine[] = u\"${copyright}\";\n"
         "inline constexpr char16_t KProgramVersion[] = u\"${version}\";\n")
  # Through a variable: an "@" of the address must not be read as a placeholder.
  set(zelt_settings_content "${content}")
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/ZBuildSettings.h"
       CONTENT "@zelt_settings_content@" @ONLY)

  # The resource compiler reads the file as UTF-8 (#pragma code_page(65001) in the template).
  set(ZELT_RC_VERSION "${ZELT_VERSION_MAJOR},${ZELT_VERSION_MINOR},${ZELT_VERSION_PATCH},${ZELT_VERSION_BUILD}")
  zelt_rc_string("${ZELT_VERSION}" ZELT_RC_VERSION_TEXT)
  zelt_rc_string("${ZELT_COPYRIGHT}" ZELT_RC_COPYRIGHT)
  set(ZELT_RC_ICON "${CMAKE_SOURCE_DIR}/res/icon.ico")
  zelt_rc_string("${CMAKE_SOURCE_DIR}/res/ZELT_Install.manifest" ZELT_RC_MANIFEST)
  configure_file("${CMAKE_SOURCE_DIR}/res/ZELT_Install.rc.in"
                 "${CMAKE_BINARY_DIR}/generated/ZELT_Install.rc" @ONLY)
  configure_file("${CMAKE_SOURCE_DIR}/res/zelt-pack.rc.in"
                 "${CMAKE_BINARY_DIR}/generated/zelt-pack.rc" @ONLY)
endfunction()

zelt_generate_settings()
