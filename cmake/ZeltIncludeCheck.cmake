# The include boundary: a library includes only its own headers and those of the
# libraries it links (directly, or through their public links). With the link rule of
# cmake/ZeltLayers.cmake, a layer sees only its own and lower layers, and the test
# support, the data builder and the demo see only what they link.
#
# Every library adds the source root to its include path, so the compiler would take
# any header of the tree: this check reads the #include "..." lines instead.
# Who owns a header: the library with a source of the same name beside it (ZFoo.h
# with ZFoo.cpp, ZFoo_posix.cpp or ZFoo_win.cpp), else the library of its folder.
#
# Used in two ways, with the description that zelt_check_includes() writes
# (cmake/ZeltLayers.cmake):
#   include(ZeltIncludeCheck.cmake) + zelt_run_include_check(<description>) at configure;
#   cmake -DDESCRIPTION=<file> -DSTAMP=<file> -P ZeltIncludeCheck.cmake  before each build
#   that changed a file of a checked library.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# zelt_run_include_check(<description file>): FATAL_ERROR naming every include that
# crosses the boundary.
function(zelt_run_include_check description)
  include("${description}")
  # Owners: the sources first, then the headers beside them, then the folders' headers.
  foreach(target IN LISTS ZELT_IC_TARGETS)
    foreach(source IN LISTS ZELT_IC_${target}_SOURCES)
      _zelt_ic_claim("${source}" ${target})
      get_filename_component(dir "${source}" DIRECTORY)
      get_filename_component(stem "${source}" NAME_WE)
      string(REGEX REPLACE "_(posix|win)$" "" stem "${stem}")
      if(EXISTS "${dir}/${stem}.h")
        _zelt_ic_claim("${dir}/${stem}.h" ${target})
        list(APPEND ZELT_IC_${target}_SOURCES "${dir}/${stem}.h")
      endif()
    endforeach()
  endforeach()
  foreach(target IN LISTS ZELT_IC_TARGETS)
    if(ZELT_IC_${target}_FOLDER)
      file(GLOB headers "${ZELT_IC_ROOT}/${ZELT_IC_${target}_FOLDER}/*.h")
      foreach(header IN LISTS headers)
        _zelt_ic_claim("${header}" ${target})
        _zelt_ic_owner("${header}" owner)
        if(owner STREQUAL target)
          list(APPEND ZELT_IC_${target}_SOURCES "${header}")
        endif()
      endforeach()
    endif()
  endforeach()

  set(problems "")
  foreach(target IN LISTS ZELT_IC_TARGETS)
    list(REMOVE_DUPLICATES ZELT_IC_${target}_SOURCES)
    foreach(file IN LISTS ZELT_IC_${target}_SOURCES)
      if(NOT EXISTS "${file}")
        continue()
      endif()
      get_filename_component(dir "${file}" DIRECTORY)
      file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" name "${line}")
        # As the compiler looks: beside the file, then from the source root.
        if(EXISTS "${dir}/${name}")
          set(included "${dir}/${name}")
        else()
          set(included "${ZELT_IC_ROOT}/${name}")
        endif()
        _zelt_ic_owner("${included}" owner)
        if(owner STREQUAL "" OR owner IN_LIST ZELT_IC_${target}_ALLOWED)
          continue()
        endif()
        file(RELATIVE_PATH shown "${ZELT_IC_ROOT}" "${file}")
        string(APPEND problems "  ${shown} (${target}${ZELT_IC_${target}_LAYER}) includes "
               "\"${name}\" (${owner}${ZELT_IC_${owner}_LAYER})\n")
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR
            "Includes across the libraries' boundary:\n${problems}"
            "A library includes only its own headers and those of the libraries it links, "
            "which are of lower layers (cmake/ZeltLayers.cmake); link the library (if the "
            "layers allow it) or move the code.")
  endif()
endfunction()

function(_zelt_ic_key file out)
  get_filename_component(file "${file}" ABSOLUTE)
  string(MD5 key "${file}")
  set(${out} ZELT_IC_OWNER_${key} PARENT_SCOPE)
endfunction()

# The first claim of a file stands. Sets the owner in the caller's scope.
macro(_zelt_ic_claim file target)
  _zelt_ic_key("${file}" _zelt_ic_k)
  if(NOT DEFINED ${_zelt_ic_k})
    set(${_zelt_ic_k} ${target})
  endif()
endmacro()

macro(_zelt_ic_owner file out)
  _zelt_ic_key("${file}" _zelt_ic_k)
  set(${out} "${${_zelt_ic_k}}")
endmacro()

# Script mode: check, then touch the stamp that the build waits for.
if(CMAKE_SCRIPT_MODE_FILE AND DESCRIPTION)
  zelt_run_include_check("${DESCRIPTION}")
  file(TOUCH "${STAMP}")
endif()
