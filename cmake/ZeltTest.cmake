# zelt_add_test(NAME SOURCES... [THREADED] [STEAM] [TIMEOUT seconds] [LIBS libs...])
# One GoogleTest executable per unit, registered with CTest.
# THREADED marks tests that run more than one thread (background actions, hand-offs):
# they get the CTest label "threaded", which scripts/sanitize.sh runs under
# ThreadSanitizer (ctest -L threaded).
# STEAM marks tests that point Steam's registry value at a demo (platform/ZTestSteam.h):
# on Windows the value is the user's, so CTest runs them one at a time.
# DIALOGS marks tests that make file dialogs: on Windows those open the toolkit's
# registry key of the user's (platform/ZToolkitSettings.h), which a test checks is gone
# afterwards, so CTest runs them one at a time too (STEAM tests make dialogs as well).
function(zelt_add_test name)
  if(NOT ZELT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "THREADED;STEAM;DIALOGS" "TIMEOUT" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE zelt_testsupport ${ARG_LIBS} zelt_warnings GTest::gtest_main)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_THREADED)
    list(APPEND properties LABELS threaded)
  endif()
  # TIMEOUT: the seconds each of its tests may take, over the run's default (the fault
  # sweeps over a real folder, several times slower under Wine).
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  # Both are the user's registry on Windows: one lock for the two.
  if((ARG_STEAM OR ARG_DIALOGS) AND WIN32)
    list(APPEND properties RESOURCE_LOCK user_registry)
  endif()
  # Cross-built test programs run under an emulator (Wine): list their tests when CTest
  # runs, in the test run's environment, not while building.
  set(mode POST_BUILD)
  if(CMAKE_CROSSCOMPILING)
    set(mode PRE_TEST)
  endif()
  # Parameterised cases are named by their row (each suite gives its rows names), not
  # by the bytes of their parameter.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE ${mode} NO_PRETTY_VALUES
                       PROPERTIES ${properties})
endfunction()
