# Runs the real zelt-pack on the committed lists and files.
#   cmake -DZELT_PACK=<zelt-pack> -DFIXTURES=<tools/tests/lists> -DWORK=<scratch folder> -P ZeltPackTest.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs zelt-pack with ARGN; fails unless the exit status is EXPECT. Leaves the output
# in OUT and ERR.
function(zelt_pack expect)
  execute_process(COMMAND ${ZELT_RUN} "${ZELT_PACK}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${expect}")
    message(FATAL_ERROR "zelt-pack ${ARGN}: exit ${rc}, expected ${expect}\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

function(expect_contains text part)
  string(FIND "${text}" "${part}" at)
  if(at LESS 0)
    message(FATAL_ERROR "expected \"${part}\" in:\n${text}")
  endif()
endfunction()

function(expect_same_file a b)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${a}" "${b}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

# Lists written by hand: convert, dump (which must read as expected), convert the
# dump again: the two binary lists are identical.
foreach(list install uninstall)
  zelt_pack(0 convert "${FIXTURES}/${list}.ini" "${WORK}/${list}")
  expect_contains("${OUT}" "[INFO ] Liste")
  # Straight to a file: the dump is Windows-1252 with CR LF, bytes CMake would alter.
  execute_process(COMMAND ${ZELT_RUN} "${ZELT_PACK}" dump "${WORK}/${list}" RESULT_VARIABLE rc
                  OUTPUT_FILE "${WORK}/${list}.dump.ini")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zelt-pack dump ${list}: exit ${rc}")
  endif()
  expect_same_file("${WORK}/${list}.dump.ini" "${FIXTURES}/${list}.expected.ini")
  zelt_pack(0 convert "${WORK}/${list}.dump.ini" "${WORK}/${list}.again")
  expect_same_file("${WORK}/${list}" "${WORK}/${list}.again")
endforeach()

# A missing section: reported, and the other entries written.
zelt_pack(1 convert "${FIXTURES}/gaps.ini" "${WORK}/gaps")
expect_contains("${ERR}" "[ERROR] Inconnue")
expect_contains("${ERR}" "Erreur 5004")
expect_contains("${ERR}" "[FILE_1]")
file(SIZE "${WORK}/gaps" size)
if(NOT size EQUAL 1305)  # 29 + 638 x 2
  message(FATAL_ERROR "gaps: ${size} bytes")
endif()
zelt_pack(1 convert "${WORK}/missing.ini" "${WORK}/none")
expect_contains("${ERR}" "Erreur 5000")
zelt_pack(1 dump "${WORK}/missing")
expect_contains("${ERR}" "[ERROR] Impossible de charger le fichier")
zelt_pack(1 dump "${FIXTURES}/gaps.ini")
expect_contains("${ERR}" "est invalide")
zelt_pack(2 dump)
zelt_pack(2 convert "${FIXTURES}/gaps.ini")

# Copy and delete with the program's log lines.
zelt_pack(0 copy "${FIXTURES}/install.ini" "${WORK}/copied.ini")
expect_same_file("${FIXTURES}/install.ini" "${WORK}/copied.ini")
expect_contains("${OUT}" "[INFO ] Progression de la copie [0/1].")
expect_contains("${OUT}" "[INFO ] Progression de la copie [1/1].")
expect_contains("${OUT}" "[INFO ] <--Fin de la copie du fichier.")
zelt_pack(1 copy "${FIXTURES}/install.ini" "${WORK}/no/folder/copied.ini")
expect_contains("${OUT}" "[ERROR] Une erreur a été levée durant la copie :")
expect_contains("${OUT}" "[ERROR] Impossible de créer le fichier")
zelt_pack(0 delete "${WORK}/copied.ini")
expect_contains("${OUT}" "[INFO ] <--Fin de la suppression du fichier.")
if(EXISTS "${WORK}/copied.ini")
  message(FATAL_ERROR "delete left the file")
endif()
zelt_pack(1 delete "${WORK}/copied.ini")
expect_contains("${OUT}" "Fichier introuvable")
zelt_pack(2 copy "${FIXTURES}/install.ini")
