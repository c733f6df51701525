# Cross-building for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix).
# The -posix compilers use the POSIX thread model: std::mutex, std::condition_variable and
# std::thread exist there, not with the win32 model.
# ZELT_WINDOWS_PREFIX (or the environment variable of that name) names the folder where the
# Windows builds of Qt, OpenSSL and GoogleTest are installed (scripts/windows.sh deps).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELT_MINGW}-windres)
set(CMAKE_AR ${ZELT_MINGW}-gcc-ar-posix)
set(CMAKE_RANLIB ${ZELT_MINGW}-gcc-ranlib-posix)

if(NOT ZELT_WINDOWS_PREFIX AND DEFINED ENV{ZELT_WINDOWS_PREFIX})
  set(ZELT_WINDOWS_PREFIX "$ENV{ZELT_WINDOWS_PREFIX}")
endif()
# Try-compile projects see the toolchain file again, without the cache: pass the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELT_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELT_MINGW})
if(ZELT_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${ZELT_WINDOWS_PREFIX}")
  list(APPEND CMAKE_PREFIX_PATH "${ZELT_WINDOWS_PREFIX}")
endif()
# Programs come from the build machine; libraries, headers and packages only from the
# Windows folders, never from the build machine's own Qt or OpenSSL.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Under Wine (scripts/windows.sh), CTest runs the test programs through it; Wine shows the
# build machine's root as drive Z:, which the tests need to name files the host made.
if(ZELT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELT_WINE})
  set(ZELT_WINE_DRIVE Z:)
endif()
