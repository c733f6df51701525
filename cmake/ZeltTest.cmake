# zelt_add_test(NAME SOURCES... [THREADED] [LIBS libs...])
# One GoogleTest executable per unit, registered with CTest.
# THREADED marks tests that run more than one thread (background actions, hand-offs):
# they get the CTest label "threaded", which scripts/sanitize.sh runs under
# ThreadSanitizer (ctest -L threaded).
function(zelt_add_test name)
  if(NOT ZELT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "THREADED" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE zelt_testsupport ${ARG_LIBS} zelt_warnings GTest::gtest_main)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_THREADED)
    list(APPEND properties LABELS threaded)
  endif()
  # Parameterised cases are named by their row (each suite gives its rows names), not
  # by the bytes of their parameter.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${properties})
endfunction()
