#!/usr/bin/env bash
# The Windows build: cross-compiled with MinGW-w64 on Debian, tested under Wine.
#
# Usage: scripts/windows.sh [deps] [build] [test] [static] [env] [cached] [-- CMAKE-ARGS...]
#        (deps build test when no step is named; CMAKE-ARGS go to the build's configuration)
#   deps   builds the two dependency sets for Windows once, from Debian's source packages,
#          into a cache folder outside the checkout, each keyed by its versions and recipe;
#          a later run with the same versions reuses them:
#            shared  Qt as DLLs, OpenSSL's libcrypto and GoogleTest: the test build
#            static  Qt as static libraries with its plugins, and libcrypto: the players'
#                    program, one file (scripts/release.sh)
#   build  cross-builds the project against the shared set (ZELT_Install.exe,
#          zelt-pack.exe, the tests; the preset windows of CMakePresets.json)
#   static cross-builds ZELT_Install.exe and zelt-pack.exe against the static set (built
#          first when the cache lacks it), each one file that needs no DLL but Windows'
#          own (Release, no tests; the same preset)
#   test   runs CTest under Wine as an unprivileged user with a Wine prefix of its own
#   env    prints the folders the other steps use, as shell assignments
#   cached exits 0 when both dependency sets for this machine's versions are in the cache
#
# Environment:
#   ZELT_WINDOWS_CACHE  cache folder      (default: ${XDG_CACHE_HOME:-$HOME/.cache}/zelt-windows)
#   ZELT_WINDOWS_BUILD  build folder      (default: build-windows/ in the checkout)
#   ZELT_WINDOWS_STATIC_BUILD  the static step's build folder (default: build-windows-static/,
#                       or ZELT_WINDOWS_BUILD's name + -static when that is given)
#   ZELT_WINDOWS_JOBS   parallel jobs     (default: nproc)
#   ZELT_WINDOWS_CTEST_ARGS  more arguments for CTest (for example "-R ZHandOff --repeat until-fail:20")
# The shared set ends up in "$ZELT_WINDOWS_CACHE/deps-<versions>/prefix" (bin/ holds the
# Qt DLLs, plugins/ the platform plugins), the static one in
# "$ZELT_WINDOWS_CACHE/deps-static-<versions>/prefix"; `scripts/windows.sh env` prints the
# exact folders.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mingw=x86_64-w64-mingw32
# Raise when the way a dependency set is built changes, so that old caches are not reused.
recipe=1        # the shared set
static_recipe=1 # the static set
cache=${ZELT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zelt-windows}
build=${ZELT_WINDOWS_BUILD:-$root/build-windows}
static_build=${ZELT_WINDOWS_BUILD:+$ZELT_WINDOWS_BUILD-static}
static_build=${ZELT_WINDOWS_STATIC_BUILD:-${static_build:-$root/build-windows-static}}
jobs=${ZELT_WINDOWS_JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
# shellcheck source=scripts/lib/wine-user.sh
. "$root/scripts/lib/wine-user.sh"

say() { echo "== windows.sh: $*"; }

host_packages=(
  g++-mingw-w64-x86-64-posix dpkg-dev ninja-build perl xz-utils
  qt6-base-dev qt6-base-dev-tools libssl-dev googletest qt6-translations-l10n
  wine wine64 util-linux locales
)

pkg_version() { dpkg-query -W -f='${Version}' "$1"; }

# The OpenSSL source that a wanted version was built from when the archive no longer
# served it: "WANTED BUILT" lines in $cache/openssl-sources, written by the deps step.
ssl_source_of() { # wanted version
  local built=''
  [ -f "$cache/openssl-sources" ] &&
    built=$(awk -v w="$1" '$1 == w { b = $2 } END { print b }' "$cache/openssl-sources")
  echo "${built:-$1}"
}

# The upstream version (3.0.19) of a Debian one (3.0.19-1~deb12u2).
upstream() { local v=${1#*:}; echo "${v%%-*}"; }

# The OpenSSL version that a prefix holds, from its headers.
prefix_ssl_version() {
  sed -n 's/^# *define OPENSSL_VERSION_STR "\(.*\)"$/\1/p' "$prefix/include/openssl/opensslv.h" 2>/dev/null
}

# The cache key: the versions of everything that goes into the Windows dependencies.
# Qt's host tools (moc, rcc, uic) come from Debian's qt6-base-dev-tools, so the Windows Qt
# is built from the source of that very version. OpenSSL's is Debian's libssl-dev
# version, or the source it was built from when the archive had dropped that one.
versions() {
  qt_version=$(pkg_version qt6-base-dev-tools)
  ssl_version=$(ssl_source_of "$(pkg_version libssl-dev)")
  gtest_version=$(pkg_version googletest)
  gcc_version=$(pkg_version g++-mingw-w64-x86-64-posix)
  key="qt${qt_version}_ssl${ssl_version}_gtest${gtest_version}_mingw${gcc_version}_r${recipe}"
  key=${key//[^A-Za-z0-9._-]/.}
  shared_deps=$cache/deps-$key
  static_key="qt${qt_version}_ssl${ssl_version}_mingw${gcc_version}_r${static_recipe}"
  static_key=${static_key//[^A-Za-z0-9._-]/.}
  static_deps=$cache/deps-static-$static_key
  use_set "${dep_set:-shared}"
}

# The set that the other functions work on: deps (its cache entry) and prefix.
use_set() { # shared | static
  dep_set=$1
  if [ "$dep_set" = static ]; then deps=$static_deps; else deps=$shared_deps; fi
  prefix=$deps/prefix
}

# apt-get with its own source list (the system's archives as deb-src lines) and its own
# state, so that fetching source packages changes nothing in the system's apt setup.
apt_src() {
  local state=$cache/apt
  mkdir -p "$state/parts" "$state/lists/partial" "$state/cache/archives/partial"
  : >"$state/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$state/sources.list"
  fi
  rm -f "$state/parts/"*
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$state/parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$state/parts/$(basename "$f")"
  done
  apt_opts=(-o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts="$state/parts"
            -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache"
            -o APT::Sandbox::User="$(id -un)" -o DPkg::Lock::Timeout=900)
  apt-get "${apt_opts[@]}" -qq update
}

fetch_source() {  # package version: unpacks the Debian source into the current folder
  # The exact version first; the archive may have dropped it (or serve a list entry
  # whose files are gone): then each version that the lists name, newest first.
  # Sets fetched_version to the version unpacked.
  local v
  for v in "$2" $(apt-cache "${apt_opts[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -rV); do
    if apt-get "${apt_opts[@]}" -qq source "$1=$v" >/dev/null 2>&1; then
      [ "$v" = "$2" ] || say "source $1 $v (la $2 n'est plus dans l'archive)"
      fetched_version=$v
      return
    fi
  done
  say "aucune source de $1 n'a pu être téléchargée"
  return 1
}

build_openssl() {  # the source, fetched by step_deps, in $deps/src
  say "OpenSSL ($ssl_version)"
  local src
  src=$(find "$deps/src" -maxdepth 1 -type d -name 'openssl-*' | head -1)
  # libcrypto only, static: the program links it into the executables.
  (cd "$src" && ./Configure mingw64 --cross-compile-prefix=$mingw- --prefix="$prefix" \
      --libdir=lib no-shared no-tests no-engine no-module >/dev/null &&
    make -j "$jobs" build_libs >/dev/null &&
    make install_dev >/dev/null)
  # What the headers say was built is what the cache's name says.
  local built
  built=$(prefix_ssl_version)
  [ "$built" = "$(upstream "$ssl_version")" ] ||
    { say "OpenSSL construite : $built, attendue : $ssl_version"; return 1; }
}

build_gtest() {
  say "GoogleTest ($gtest_version)"
  cmake -S /usr/src/googletest -B "$deps/build-gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON >/dev/null
  cmake --build "$deps/build-gtest" -j "$jobs" >/dev/null
  cmake --install "$deps/build-gtest" >/dev/null
}

build_qt() {
  local -a kind=(-DBUILD_SHARED_LIBS=ON -DFEATURE_testlib=ON)
  # Static: the plugins become libraries that the program links (the platform, style and
  # image format plugins it names: app/CMakeLists.txt), and Qt's own link carries the
  # MinGW runtime statically (static_runtime adds -static to what links Qt).
  [ "$dep_set" = static ] && kind=(-DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON -DFEATURE_testlib=OFF)
  say "Qt ($qt_version, $dep_set) : une dizaine de minutes sur 15 cœurs"
  (cd "$deps/src" && fetch_source qt6-base "$qt_version")
  local src
  src=$(find "$deps/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
  # Host tools from Debian's own Qt of the same version; the tablet events need wintab.h,
  # which Debian's source lacks; OpenGL stays on because the Windows platform plugin of
  # this version needs it; the modules the program does not use are left out.
  cmake -S "$src" -B "$deps/build-qt" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${kind[@]}" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_system_zlib=OFF \
    >"$deps/qt-configure.log" 2>&1 || { tail -40 "$deps/qt-configure.log"; return 1; }
  cmake --build "$deps/build-qt" -j "$jobs" >"$deps/qt-build.log" 2>&1 ||
    { grep -m 20 -B 2 -A 10 'error' "$deps/qt-build.log"; return 1; }
  cmake --install "$deps/build-qt" >/dev/null
}

step_deps() {
  scripts/deps.sh "${host_packages[@]}"
  deps_set shared
  deps_set static
  dep_set=shared
  versions
}

# Builds one dependency set unless its cache entry is complete: OpenSSL's libcrypto, then
# GoogleTest (shared set only) and Qt.
deps_set() { # shared | static
  dep_set=$1
  versions
  if [ -f "$deps/done" ]; then
    say "dépendances ($dep_set) déjà construites : $prefix"
    return
  fi
  local t0=$SECONDS
  apt_src
  # OpenSSL's source first: the cache is named after the version actually fetched.
  local ssl_src=$cache/src-openssl-$dep_set wanted
  rm -rf "$ssl_src"
  mkdir -p "$ssl_src"
  (cd "$ssl_src" && fetch_source openssl "$ssl_version" && echo "$fetched_version" >"$ssl_src/version")
  if [ "$(cat "$ssl_src/version")" != "$ssl_version" ]; then
    wanted=$(pkg_version libssl-dev)
    echo "$wanted $(cat "$ssl_src/version")" >>"$cache/openssl-sources"
    versions
    if [ -f "$deps/done" ]; then
      rm -rf "$ssl_src"
      say "dépendances ($dep_set) déjà construites : $prefix"
      return
    fi
  fi
  rm -rf "$deps"
  mkdir -p "$deps" "$prefix"
  mv "$ssl_src" "$deps/src"
  build_openssl
  [ "$dep_set" = static ] || build_gtest
  build_qt
  rm -rf "$deps/src" "$deps/build-qt" "$deps/build-gtest"
  if [ "$dep_set" = static ]; then
    printf 'qt6-base %s (static)\nopenssl %s\nmingw %s\n' \
      "$qt_version" "$ssl_version" "$gcc_version" >"$deps/done"
  else
    printf 'qt6-base %s\nopenssl %s\ngoogletest %s\nmingw %s\n' \
      "$qt_version" "$ssl_version" "$gtest_version" "$gcc_version" >"$deps/done"
  fi
  say "dépendances ($dep_set) construites en $((SECONDS - t0)) s : $prefix"
}

need_deps() { # shared | static
  dep_set=$1
  versions
  [ -f "$deps/done" ] || { say "dépendances ($dep_set) absentes : lancez d'abord scripts/windows.sh deps"; exit 1; }
  # A cache made before its name followed the OpenSSL actually built may say otherwise.
  local built
  built=$(prefix_ssl_version)
  [ "$built" = "$(upstream "$ssl_version")" ] ||
    say "attention : le cache $deps porte OpenSSL $built, pas $ssl_version comme son nom le dit (à reconstruire)"
  install_qt_translations
}

# Qt's French translations, where an installed Qt keeps them: the .qm files of Debian's
# Qt of the same version serve on every platform (Qt's source package does not hold them).
install_qt_translations() {
  local from
  from=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)
  mkdir -p "$prefix/translations"
  for f in qtbase_fr.qm qt_fr.qm; do
    [ -f "$from/$f" ] && [ ! -f "$prefix/translations/$f" ] && cp "$from/$f" "$prefix/translations/$f"
  done
  return 0
}

step_build() {
  need_deps shared
  local t0=$SECONDS
  cmake --preset windows -B "$build" -DZELT_WINDOWS_PREFIX="$prefix" ${extra[@]+"${extra[@]}"} >/dev/null
  cmake --build "$build" -j "$jobs"
  say "projet construit en $((SECONDS - t0)) s : $build"
}

# The players' program: both executables against the static set, each one file.
step_static() {
  scripts/deps.sh "${host_packages[@]}"
  deps_set static # nothing to do once it is in the cache
  need_deps static
  local t0=$SECONDS
  cmake --preset windows -B "$static_build" -DZELT_WINDOWS_PREFIX="$prefix" -DZELT_WINDOWS_STATIC=ON \
    -DZELT_QT_TRANSLATIONS_DIR="$prefix/translations" \
    -DCMAKE_BUILD_TYPE=Release -DZELT_BUILD_TESTS=OFF -DZELT_BUILD_BENCH=OFF \
    ${extra[@]+"${extra[@]}"} >/dev/null
  cmake --build "$static_build" -j "$jobs" --target ZELT_Install zelt-pack
  say "programme (un seul fichier) construit en $((SECONDS - t0)) s : $static_build"
}

# A folder of this machine as Wine names it: drive Z: is the root.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# Folders that Wine searches for DLLs: Qt's, and the MinGW runtime's (libstdc++, libgcc,
# winpthread).
wine_path() {
  local gcc winpthread
  gcc=$(dirname "$($mingw-g++-posix -print-file-name=libstdc++-6.dll)")
  winpthread=$(dirname "$($mingw-g++-posix -print-file-name=libwinpthread-1.dll)")
  echo "$(winpath "$prefix/bin");$(winpath "$(realpath "$gcc")");$(winpath "$(realpath "$winpthread")")"
}

step_test() {
  need_deps shared
  [ -f "$build/CTestTestfile.cmake" ] || { say "rien à tester : lancez d'abord scripts/windows.sh build"; exit 1; }
  local t0=$SECONDS
  # The whole run as an ordinary user (scripts/lib/wine-user.sh), with a Wine prefix of
  # the build folder's own: runs from two checkouts at once share no Wine server and no
  # registry (a shared prefix let one run's end stop the other's server, and one run's
  # Steam key reach the other's tests).
  zelt_as_wine_user "$build/wine-prefix" WINEPATH="$(wine_path)" DISPLAY= WAYLAND_DISPLAY= \
    QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$(winpath "$prefix/plugins")" \
    bash "$root/scripts/windows.sh" _ctest
  say "tests passés sous Wine en $((SECONDS - t0)) s"
}

# Inside the user namespace: one Wine server for the whole run, a prefix made on first use.
step__ctest() {
  [ "$(id -u)" -ne 0 ] || { say "les tests sous Wine ne tournent pas en root"; exit 1; }
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "préfixe Wine neuf : $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
  fi
  # Wine's own background programs (services, and the desktop that the first program
  # with a window starts) keep the output of the program that started them open: start
  # them here, away from CTest's pipes, or CTest would wait for them at the end of the
  # test that started them and call it timed out.
  wineserver -p 2>/dev/null || true  # one may already run for this prefix
  wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
  local rc=0
  # shellcheck disable=SC2086  # extra arguments, split on purpose
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 ${ZELT_WINDOWS_CTEST_ARGS:-}) || rc=$?
  wineserver -k || true
  return $rc
}

step_cached() {
  for p in qt6-base-dev-tools libssl-dev googletest g++-mingw-w64-x86-64-posix; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || exit 1
  done
  versions
  [ -f "$shared_deps/done" ] && [ -f "$static_deps/done" ]
}

step_env() {
  dep_set=shared
  versions
  printf 'ZELT_WINDOWS_CACHE=%q\nZELT_WINDOWS_PREFIX=%q\nZELT_WINDOWS_STATIC_PREFIX=%q\nZELT_WINDOWS_BUILD=%q\nZELT_WINDOWS_STATIC_BUILD=%q\nZELT_WINDOWS_TOOLCHAIN=%q\nWINEPATH=%q\n' \
    "$cache" "$prefix" "$static_deps/prefix" "$build" "$static_build" "$toolchain" "$(wine_path)"
}

steps=()
extra=()  # after "--": more CMake arguments for the build's configuration
while [ $# -gt 0 ]; do
  if [ "$1" = -- ]; then
    shift
    extra=("$@")
    break
  fi
  steps+=("$1")
  shift
done
[ ${#steps[@]} -eq 0 ] && steps=(deps build test)
for s in "${steps[@]}"; do
  case "$s" in
    deps | build | static | test | env | cached | _ctest) "step_$s" ;;
    *) echo "usage: scripts/windows.sh [deps] [build] [static] [test] [env] [cached]" >&2; exit 2 ;;
  esac
done
