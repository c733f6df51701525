# The program's layers, lowest first. Each folder is one library that links only
# libraries of lower layers; the engine (layers 0 to 4) links Qt Core and libcrypto,
# never Qt Widgets or Qt Gui. The configure stops when a library breaks either rule.
#
#   0 platform      the seam: files, Steam's registry, ending the process
#   1 util          code page, one-step file replacement, access probes
#   2 textpatcher   copy, delete, line patching, file lists     2 hash   SHA-1
#   3 report        the engine's events as log lines and progress
#   4 gamepatcher   game folder, requirements, walks, the setup session
#   5 ui            controls and dialogs (Qt Widgets)
#   6 log           the log window
#   7 app           the program's windows and background actions
#
# The include boundary (cmake/ZeltIncludeCheck.cmake): each library includes only its
# own headers and those of the libraries it links; zelt_check_includes() checks it at
# configure time and again before each build that changed a file of these libraries.
#
# zelt_layer(<target> <layer> [LINKS <target>...] [PUBLIC <item>...]): creates the
# static library <target> at <layer>, linking the project libraries LINKS (checked)
# and any other PUBLIC items (Qt, OpenSSL).
function(zelt_layer target layer)
  cmake_parse_arguments(ARG "" "" "LINKS;PUBLIC" ${ARGN})
  add_library(${target} STATIC)
  set_target_properties(${target} PROPERTIES ZELT_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY ZELT_LAYER_TARGETS ${target})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
  foreach(dependency IN LISTS ARG_LINKS)
    get_target_property(below ${dependency} ZELT_LAYER)
    if(below STREQUAL "below-NOTFOUND" OR NOT below LESS layer)
      message(FATAL_ERROR "${target} (layer ${layer}) may not link ${dependency} (layer ${below}): "
                          "a library links only lower layers (cmake/ZeltLayers.cmake)")
    endif()
  endforeach()
  if(layer LESS 5)
    foreach(item IN LISTS ARG_PUBLIC)
      if(item MATCHES "Widgets|Qt6::Gui")
        message(FATAL_ERROR "${target} belongs to the engine (layer ${layer}) and may not link ${item}")
      endif()
    endforeach()
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_LINKS} ${ARG_PUBLIC} PRIVATE zelt_warnings)
endfunction()

# The libraries whose includes are checked besides the layers, and whether each is its
# folder's library (the owner of the folder's headers that no source names).
set(ZELT_CHECKED_LIBRARIES zelt_testsupport zelt_builder zelt_demo)
set(ZELT_FOLDER_LIBRARIES zelt_testsupport)

# _zelt_usable(<target> <out>): the project libraries whose headers <target> may
# include: itself, what it links, and what those link publicly, all the way down.
function(_zelt_usable target out)
  set(seen ${target})
  get_target_property(queue ${target} LINK_LIBRARIES)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET "${item}" OR item IN_LIST seen)
      continue()  # a private link of a library below is no part of its interface
    endif()
    list(APPEND seen ${item})
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND queue ${more})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# zelt_check_includes(): after every library is defined. Writes the description of the
# libraries for cmake/ZeltIncludeCheck.cmake, runs the check, and makes each library's
# build wait for the check of the files as they are then.
function(zelt_check_includes)
  get_property(targets GLOBAL PROPERTY ZELT_LAYER_TARGETS)
  foreach(target IN LISTS ZELT_CHECKED_LIBRARIES)
    if(TARGET ${target})
      list(APPEND targets ${target})
    endif()
  endforeach()
  set(description "${CMAKE_BINARY_DIR}/zelt-includes.cmake")
  set(content "set(ZELT_IC_ROOT \"${CMAKE_SOURCE_DIR}\")\nset(ZELT_IC_TARGETS \"${targets}\")\n")
  set(depends "")
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files "")
    foreach(source IN LISTS sources)
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
      if(source MATCHES "\\.(cpp|h)$" AND EXISTS "${source}")
        list(APPEND files "${source}")
      endif()
    endforeach()
    get_target_property(layer ${target} ZELT_LAYER)
    set(folder "")
    if(NOT layer STREQUAL "layer-NOTFOUND" OR target IN_LIST ZELT_FOLDER_LIBRARIES)
      file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${dir}")
      file(GLOB headers "${dir}/*.h")
      list(APPEND depends ${headers})
    endif()
    if(layer STREQUAL "layer-NOTFOUND")
      set(layer "")
    else()
      set(layer ", layer ${layer}")
    endif()
    _zelt_usable(${target} usable)
    list(APPEND depends ${files})
    string(APPEND content "set(ZELT_IC_${target}_SOURCES \"${files}\")\n"
           "set(ZELT_IC_${target}_FOLDER \"${folder}\")\n"
           "set(ZELT_IC_${target}_LAYER \"${layer}\")\n"
           "set(ZELT_IC_${target}_ALLOWED \"${usable}\")\n")
  endforeach()
  file(WRITE "${description}" "${content}")

  include(${CMAKE_SOURCE_DIR}/cmake/ZeltIncludeCheck.cmake)
  zelt_run_include_check("${description}")

  set(stamp "${CMAKE_BINARY_DIR}/zelt-includes.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DDESCRIPTION=${description} -DSTAMP=${stamp} -P
            ${CMAKE_SOURCE_DIR}/cmake/ZeltIncludeCheck.cmake
    DEPENDS ${depends} "${description}" ${CMAKE_SOURCE_DIR}/cmake/ZeltIncludeCheck.cmake
    COMMENT "Checking the libraries' includes (cmake/ZeltIncludeCheck.cmake)" VERBATIM)
  add_custom_target(zelt_include_check DEPENDS "${stamp}")
  foreach(target IN LISTS targets)
    add_dependencies(${target} zelt_include_check)
  endforeach()
endfunction()
