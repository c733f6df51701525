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
# zelt_layer(<target> <layer> [LINKS <target>...] [PUBLIC <item>...]): creates the
# static library <target> at <layer>, linking the project libraries LINKS (checked)
# and any other PUBLIC items (Qt, OpenSSL).
function(zelt_layer target layer)
  cmake_parse_arguments(ARG "" "" "LINKS;PUBLIC" ${ARGN})
  add_library(${target} STATIC)
  set_target_properties(${target} PROPERTIES ZELT_LAYER ${layer})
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
