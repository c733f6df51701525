#!/usr/bin/env bash
# Runs the release archives as a player would. The data: zelt-pack build's folder made
# from a fresh demo's game and its translation with a file more in a folder of accented
# name (sound/vo/français/), its lists as INI files only; scripts/release.sh builds the
# archives from it, and again from a clean build folder: both times the same bytes.
# Then each archive is unpacked into a folder of its own (the zip by Python's zipfile,
# which reads names as the zip format says, as Windows' own extractor does) and its
# program, started from there with its dialogs answered (ZELT_TEST_ANSWERS), installs
# the translation and removes it again:
# - Linux: under Xvfb through the xcb platform plugin, once on this system, where every
#   library loaded from outside the archive must be one of scripts/linux-system-libs.txt
#   and none of the archive's may be loaded from elsewhere, then in a mount namespace
#   whose system library folder holds nothing but the listed libraries, with the
#   system's Qt files hidden;
# - Windows: under Wine, the game found through Steam's registry key, with no DLL
#   folder in reach: the archive holds ZELT_Install.exe of one file (its imports
#   Windows' own, its manifest), DRX and lisez-moi.txt, nothing else; the program alone
#   in Explorer's temporary folder of the zip says to unpack the whole archive; its
#   start-up time is printed against the DLL build of scripts/windows.sh build.
# After the installation the game holds every added file and every patched text file
# with its digest from the lists; after the removal it is the demo game again, byte for
# byte.
# Usage: scripts/release-test.sh [--only linux|windows]   (work folder: build-release/test)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
only=${2:-}
[ $# -eq 0 ] || { [ $# -eq 2 ] && [ "$1" = --only ] && [[ $only == linux || $only == windows ]]; } || {
  echo "Usage: scripts/release-test.sh [--only linux|windows]" >&2
  exit 2
}
build=${ZELT_RELEASE_BUILD_DIR:-$root/build-release}
again=$build-again # the second, clean build of the same release
work=$build/test
version=1.2.3-test
passed=0 failed=0
xvfb='' # the Windows test's X server, stopped however the script ends
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT
# shellcheck source=scripts/lib/closure.sh
. scripts/lib/closure.sh
# shellcheck source=scripts/lib/wine-user.sh
. scripts/lib/wine-user.sh

scripts/deps.sh python3
# Both builds of the release start from nothing (see "two clean build folders" below).
rm -rf "$work" "$build/linux" "$build/windows" "$again"
mkdir -p "$work"

# zelt-pack makes the demo and the data; its own small build (no windows, no tests).
cmake --preset release -B "$build/tool" -DZELT_BUILD_GUI=OFF >/dev/null
cmake --build "$build/tool" -j "$(nproc)" --target zelt-pack >/dev/null
pack=$build/tool/tools/zelt-pack
"$pack" demo "$work/demo" >/dev/null
# The translation with a voice file in a folder that the game lacks, of accented name.
cp -r "$work/demo/translated" "$work/translated"
mkdir -p "$work/translated/sound/vo/français"
head -c 40000 /dev/urandom >"$work/translated/sound/vo/français/réplique_01.wav"
"$pack" build --version "$version" "$work/demo/sourcemods/DRX" "$work/translated" "$work/built" >/dev/null 2>"$work/build.log" || {
  cat "$work/build.log" >&2
  exit 1
}
data=$work/data
# The folder as zelt-pack build writes it, less the binary lists: release.sh makes them.
cp -r "$work/built" "$data"
rm "$data/zelt_install" "$data/zelt_uninstall"
cp -r "$work/demo/sourcemods/DRX" "$work/pristine"
echo "notes de travail" >"$data/.notes" # hidden: not shipped

report() { # name, status
  if [ "$2" -eq 0 ]; then
    echo "ok : $1"
    passed=$((passed + 1))
  else
    echo "ÉCHEC : $1" >&2
    failed=$((failed + 1))
  fi
}

# Data that the program would refuse gives no archive, and says why.
refusal() { # name, expected message, change to the data (a command run in its copy)
  local copy=$work/refused out=$work/refused-out status=0
  rm -rf "$copy" "$out"
  cp -r "$data" "$copy"
  (cd "$copy" && eval "$3")
  if scripts/release.sh --data "$copy" --manifest res/game-version.sha1 --version "$version" \
    --url https://qiva.example.org/duskreach/ --out "$out" --only linux >"$work/refused.log" 2>&1; then
    echo "   release.sh a accepté ces données" >&2
    status=1
  elif ! grep -qF "$2" "$work/refused.log"; then
    echo "   message attendu : $2" >&2
    tail -5 "$work/refused.log" >&2
    status=1
  fi
  if [ -n "$(ls -A "$out" 2>/dev/null)" ]; then
    echo "   une archive a été écrite malgré tout" >&2
    status=1
  fi
  report "release.sh refuse $1" $status
}
refusal "un fichier modifié" "l'empreinte de « patches\titles.patch » n'est pas celle de la liste" \
  'printf x >>patches/titles.patch'
refusal "un fichier absent" "le fichier « sound\vo\français\réplique_01.wav » manque dans les données" \
  'rm sound/vo/français/réplique_01.wav'
refusal "un chemin qui sort du dossier" "« ..\resource\drx_french.txt » n'est pas un chemin relatif" \
  'sed -i "s/^File=resource.drx_french.txt/File=..\\\\resource\\\\drx_french.txt/" zelt_install.ini'
refusal "des données sans liste" "ni « zelt_uninstall.ini » ni « zelt_uninstall »" 'rm zelt_uninstall.ini'
refusal "des données d'une autre version" "les données portent la version « 0.9 » (zelt_version)" \
  'printf "0.9\n" >zelt_version'
refusal "une liste abîmée" "la liste « zelt_install.ini » ne se convertit pas" \
  'printf "[MAIN]\nFilesCount=0\n" >zelt_install.ini'

release_args=(--data "$data" --version "$version" --url https://qiva.example.org/duskreach/)
[ -z "$only" ] || release_args+=(--only "$only")
start=$SECONDS
scripts/release.sh "${release_args[@]}" --out "$work/out"
echo "release.sh : $((SECONDS - start)) s"
ls -l "$work/out"

# The digests beside the archives: one line for each archive, each one right.
status=0
listed=$(cut -d' ' -f3 "$work/out/SHA256SUMS" | sort | tr '\n' ' ')
present=$(cd "$work/out" && ls ZELT_Install-* | sort | tr '\n' ' ')
[ "$listed" = "$present" ] || { echo "   SHA256SUMS nomme « $listed », le dossier a « $present »" >&2; status=1; }
(cd "$work/out" && sha256sum --quiet -c SHA256SUMS) >&2 || status=1
report "SHA256SUMS donne l'empreinte juste de chaque archive" $status

# The same release from a clean build folder elsewhere: the same bytes.
start=$SECONDS
rm -rf "$again"
ZELT_RELEASE_BUILD_DIR=$again scripts/release.sh "${release_args[@]}" --out "$work/out-again" \
  >"$work/again.log" 2>&1 || { tail -20 "$work/again.log" >&2; }
echo "release.sh, seconde construction : $((SECONDS - start)) s"
status=0
for f in "$work"/out/*; do
  cmp "$f" "$work/out-again/$(basename "$f")" >&2 || status=1
done
report "deux constructions dans deux dossiers neufs donnent les mêmes archives, octet pour octet" $status

# The game as the install list leaves it: added files as in the data, patched files with
# their FilePatchedSHA1 (the entries as zelt-pack check reads the archive's list).
installed_ok() { # game folder, the archive's DRX
  local game=$1 drx=$2 ok=0 list tag file sha
  while IFS=$'\t' read -r list _ tag file _ _ _ sha; do
    [ "$list" = zelt_install ] || continue
    file=${file//\\//}
    case "$tag" in
      '$A') cmp -s "$drx/$file" "$game/$file" || { echo "   « $file » n'a pas été copié" >&2; ok=1; } ;;
      '$P') [ "$(sha1sum <"$game/$file" | cut -c1-40)" = "$sha" ] ||
        { echo "   « $file » n'a pas été modifié comme prévu" >&2; ok=1; } ;;
    esac
  done < <("$pack" check --data "$drx" 2>/dev/null)
  return $ok
}

# One run of a program: the dialogs it showed (stderr's "[dialog]" lines) must hold the
# expected one.
shown() { # stderr file, expected dialog
  grep -qF "[dialog] $2" "$1" && return 0
  echo "   la fenêtre « $2 » n'est pas apparue ; sortie d'erreur :" >&2
  tail -20 "$1" >&2
  return 1
}

# ...and it must end by itself with exit code 0.
ended() { # exit code
  [ "$1" -eq 0 ] && return 0
  if [ "$1" -eq 124 ]; then
    echo "   le programme ne s'est pas terminé dans le temps imparti" >&2
  else
    echo "   code de sortie $1" >&2
  fi
  return 1
}

# Installs the demo with an archive's program, then removes it: the dialog of success
# each time, the game as the install list leaves it, then the demo game again, and the
# program ending by itself with exit code 0.
install_and_remove() { # system, function that runs the program, how it runs, the archive's DRX
  local status result
  status=0
  "$2" "click-install|OK" "$work/$1-install.err" || status=$?
  result=0
  shown "$work/$1-install.err" "Informations: L'installation s'est déroulée avec succès." &&
    installed_ok "$game" "$4" || result=1
  report "$1 : l'archive installe la traduction $3" $result
  result=0
  ended $status || result=1
  report "$1 : le programme se termine avec le code 0 après l'installation" $result

  status=0
  "$2" "click-uninstall|OK" "$work/$1-uninstall.err" || status=$?
  result=0
  shown "$work/$1-uninstall.err" "Informations: La désinstallation s'est déroulée avec succès." &&
    diff -r "$work/pristine" "$game" >&2 || result=1
  report "$1 : l'archive désinstalle la traduction (le jeu redevient celui d'origine)" $result
  result=0
  ended $status || result=1
  report "$1 : le programme se termine avec le code 0 après la désinstallation" $result
}

# The archive's DRX is the data as the program reads them: every file but the hidden
# one, the lists' sources and the manifest, with the binary lists, names unchanged.
data_shipped() { # the archive's DRX
  local status=0
  diff -r "$data" "$1" | grep -v -e '^Only in .*: zelt_install$' -e '^Only in .*: zelt_uninstall$' \
    -e '^Only in .*: zelt_install.ini$' -e '^Only in .*: zelt_uninstall.ini$' -e '^Only in .*: .notes$' \
    -e '^Only in .*: game-version.sha1$' -e '^Only in .*: zelt_version$' >&2 && status=1
  [ "$(cat "$1/zelt_version")" = "$version" ] || status=1
  [ ! -e "$1/.notes" ] && [ ! -e "$1/game-version.sha1" ] && [ -s "$1/zelt_install" ] &&
    [ -s "$1/zelt_uninstall" ] && [ -f "$1/sound/vo/français/réplique_01.wav" ] || status=1
  return $status
}

# The libraries the archive carries are exactly those its binaries need (less the
# system's): lib/ holds nothing that nothing needs, and nothing needed is missing.
closure_is_content() { # kind, resolver in the archive, folder of the libraries, binaries...
  local kind=$1 resolve=$2 folder=$3 needed carried
  shift 3
  needed=$(zelt_closure "$kind" "$resolve" "$@") || return 1
  needed=$(cut -f2 <<<"$needed" | xargs -r -n1 basename | sort)
  carried=$(cd "$folder" && find . -maxdepth 1 -type f \( -name '*.so*' -o -iname '*.dll' \) -printf '%f\n' | sort)
  [ "$needed" = "$carried" ] && return 0
  diff <(echo "$needed") <(echo "$carried") | sed 's/^</   nécessaire, absente :/; s/^>/   livrée, inutile :/' | grep '^   ' >&2
  return 1
}

# --- Linux --------------------------------------------------------------------------------
linux_test() {
  local run=$work/linux-run game=$work/demo/sourcemods/DRX system=$work/system-libs
  local dir lib n f p status
  mkdir -p "$run"
  tar -xzf "$work/out/ZELT_Install-$version-linux-x86_64.tar.gz" -C "$run"
  dir=$run/ZELT_Install-$version-linux-x86_64

  in_archive() { [ -e "$dir/lib/$1" ] && echo "$dir/lib/$1"; }
  mapfile -t binaries < <(find "$dir/ZELT_Install" "$dir/plugins" -type f \( -name '*.so' -o -name ZELT_Install \) | sort)
  status=0
  closure_is_content linux in_archive "$dir/lib" "${binaries[@]}" || status=1
  report "Linux : lib/ porte exactement les bibliothèques nécessaires hors de scripts/linux-system-libs.txt" $status
  status=0
  data_shipped "$dir/DRX" || status=1
  report "Linux : DRX porte les données et les listes binaires, sans fichier caché, sans sources ni manifeste" $status

  # On this system: what is loaded from where (the dynamic loader's own account, which
  # names the libraries opened at run time too).
  rm -rf "$work/ld" && mkdir -p "$work/ld"
  (cd "$dir" && HOME=$work/demo/home ZELT_TEST_ANSWERS=close-main QT_QPA_PLATFORM=xcb \
    timeout 120 xvfb-run -a -s "-nolisten tcp" \
    env LD_DEBUG=libs "LD_DEBUG_OUTPUT=$work/ld/trace" ./ZELT_Install) 2>"$work/linux-loaded.err" || true
  status=0
  local loaded
  loaded=$(grep -h 'calling init: ' "$work"/ld/trace.* 2>/dev/null | sed 's/.*calling init: //' | sort -u)
  [ -n "$loaded" ] || { echo "   le chargeur n'a rien dit" >&2; status=1; }
  while IFS= read -r lib; do
    [ -n "$lib" ] || continue
    n=$(basename "$lib")
    case "$lib" in
      "$dir"/*) ;;
      *)
        zelt_linux_system_lib "$n" || { echo "   $n est pris au système sans être dans la liste : $lib" >&2; status=1; }
        [ ! -e "$dir/lib/$n" ] || { echo "   $n est livré mais celui du système est chargé : $lib" >&2; status=1; }
        ;;
    esac
  done <<<"$loaded"
  report "Linux : ce qui est pris au système est dans scripts/linux-system-libs.txt, ce qui est livré est chargé de l'archive" $status

  # The library folder of the namespace: the listed libraries found here, nothing else.
  mkdir -p "$system"
  while IFS= read -r p; do
    for lib in /usr/lib/x86_64-linux-gnu/$p; do
      [ -e "$lib" ] && cp -L "$lib" "$system/"
    done
  done < <(zelt_linux_system_libs)

  # mount(8) with libraries of its own: it keeps working once the library folder is swapped.
  local mounter=$work/mount-libs
  mkdir -p "$mounter"
  while read -r n _ f _; do
    [[ $n == /* ]] && f=$n
    [[ $f == /* ]] && cp -L "$f" "$mounter/$(basename "$n")"
  done < <(ldd "$(command -v mount)")

  hidden_run() { # answers, stderr file
    local ns=(unshare -m --propagation private)
    [ "$(id -u)" -eq 0 ] || ns=(unshare -rm --propagation private)
    (cd "$dir" && HOME=$work/demo/home ZELT_TEST_ANSWERS=$1 QT_QPA_PLATFORM=xcb \
      SYSTEM=$system MOUNTER=$mounter MOUNT=$(command -v mount) timeout 120 \
      xvfb-run -a -s "-nolisten tcp" "${ns[@]}" bash -c '
        set -e
        mnt() { "$MOUNTER/ld-linux-x86-64.so.2" --library-path "$MOUNTER" "$MOUNT" "$@"; }
        for d in /usr/share/qt6 /usr/lib/qt6; do [ ! -d $d ] || mnt -t tmpfs none $d; done
        [ /lib/x86_64-linux-gnu -ef /usr/lib/x86_64-linux-gnu ] || mnt --bind "$SYSTEM" /lib/x86_64-linux-gnu
        mnt --bind "$SYSTEM" /usr/lib/x86_64-linux-gnu
        if [ -e /usr/lib/x86_64-linux-gnu/libQt6Core.so.6 ] || [ -e /usr/share/qt6/translations ]; then
          echo "the system Qt is still visible" >&2
          exit 99
        fi
        exec ./ZELT_Install' 2>"$2")
  }

  install_and_remove Linux hidden_run "avec les seules bibliothèques du système de la liste" "$dir/DRX"
}

# --- Windows ------------------------------------------------------------------------------
windows_test() {
  local run=$work/windows-run game=$work/demo/sourcemods/DRX dir status
  local zip=$work/out/ZELT_Install-$version-windows-x64.zip
  mkdir -p "$run"
  # Every name that is not plain ASCII carries the UTF-8 flag, in the local header and in
  # the central directory alike; unpacked by the book (zipfile reads a name without the
  # flag as code page 437).
  status=0
  python3 - "$zip" "$run" <<'PY' >&2 || status=1
import struct, sys, zipfile
archive, into = sys.argv[1], sys.argv[2]
bad = 0
with zipfile.ZipFile(archive) as z, open(archive, "rb") as raw:
    for info in z.infolist():
        raw.seek(info.header_offset)
        local_flags = struct.unpack("<4sHH", raw.read(8))[2]
        if not info.filename.isascii() and not (info.flag_bits & local_flags & 0x800):
            print(f"   « {info.filename} » sans le drapeau UTF-8 (central {info.flag_bits:#x}, local {local_flags:#x})")
            bad += 1
    z.extractall(into)
sys.exit(1 if bad else 0)
PY
  dir=$run/ZELT_Install-$version-windows-x64
  data_shipped "$dir/DRX" || status=1
  report "Windows : le zip marque ses noms UTF-8 et se décompresse selon le format avec les noms accentués de DRX" $status

  local sourcemods="Z:${work//\//\\}\\demo\\sourcemods" prefix=$work/wine-prefix
  # As the player: an ordinary user with a Wine prefix of their own, the Wine server's
  # end awaited.
  as_player() { # command for bash -c, then its arguments
    zelt_as_wine_user "$prefix" bash -c "$1"'; code=$?; wineserver -w; exit $code' "${@:2}"
  }
  as_player 'wine reg add "HKCU\\Software\\Valve\\Steam" /v SourceModInstallPath /t REG_SZ /d "$0" /f' \
    "$sourcemods" >"$work/wine-reg.log" 2>&1 || {
    cat "$work/wine-reg.log" >&2
    report "Windows : la clé de Steam s'écrit dans le registre de Wine" 1
    return
  }
  # One X server for both runs (local socket only).
  rm -f "$work/xvfb.display"
  Xvfb -displayfd 3 -nolisten tcp -ac 3>"$work/xvfb.display" 2>/dev/null &
  xvfb=$!
  local waited=0
  while [ ! -s "$work/xvfb.display" ] && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  local display
  display=:$(head -1 "$work/xvfb.display")
  # The archive holds the program, DRX and the read-me, nothing else; the program is one
  # file: it imports Windows' own DLLs only. Its resources: the version, the icon and the
  # manifest with what the program asks of Windows.
  local rc f top
  status=0
  top=$(cd "$dir" && ls -A | LC_ALL=C sort | tr '\n' ' ')
  [ "$top" = "DRX ZELT_Install.exe lisez-moi.txt " ] ||
    { echo "   l'archive porte « $top », pas « DRX ZELT_Install.exe lisez-moi.txt »" >&2; status=1; }
  nothing_beside() { return 1; }
  zelt_closure windows nothing_beside "$dir/ZELT_Install.exe" >/dev/null || status=1
  rc=$(x86_64-w64-mingw32-windres -i "$dir/ZELT_Install.exe" -O rc 2>&1 | tr -d '\r')
  for f in 'FILEVERSION 1, 2, 3, 0' "VALUE \"FileVersion\", \"$version\"" 'RT_GROUP_ICON' \
    'VALUE "LegalCopyright", L"\251 2025 \311quipe QIVA"' '1 24 /* RT_MANIFEST */' \
    'level=""asInvoker""' '>true</longPathAware>' '>PerMonitorV2, PerMonitor</dpiAwareness>' \
    '>true/pm</dpiAware>' '>UTF-8</activeCodePage>' '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' \
    '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' '{1f676c76-80e1-4239-95bb-83d0f6d0da78}' \
    '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
    grep -qF "$f" <<<"$rc" || { echo "   la ressource de ZELT_Install.exe n'a pas : $f" >&2; status=1; }
  done
  report "Windows : l'archive porte ZELT_Install.exe d'un seul fichier (version, icône, manifeste), DRX et lisez-moi.txt, rien d'autre" $status

  # A program that does not end within two minutes is ended with its Wine processes.
  wine_run() { # answers, stderr file
    (cd "$dir" && DISPLAY=$display ZELT_TEST_ANSWERS=$1 \
      as_player 'timeout 120 wine ZELT_Install.exe; c=$?; [ $c -ne 124 ] || wineserver -k; (exit $c)' 2>"$2")
  }

  install_and_remove Windows wine_run "sous Wine (jeu trouvé par la clé de Steam)" "$dir/DRX"

  # Opened inside the zip: Explorer runs the program alone from a temporary folder of the
  # archive's name; it says to unpack the whole archive.
  local inside=$work/windows-temp/Temp1_ZELT_Install-$version-windows-x64.zip/ZELT_Install-$version-windows-x64
  rm -rf "$work/windows-temp"
  mkdir -p "$inside"
  cp "$dir/ZELT_Install.exe" "$inside/"
  status=0
  (cd "$inside" && DISPLAY=$display ZELT_TEST_ANSWERS=OK \
    as_player 'timeout 120 wine ZELT_Install.exe; c=$?; [ $c -ne 124 ] || wineserver -k; (exit $c)') \
    2>"$work/windows-inside.err" || status=$?
  result=0
  shown "$work/windows-inside.err" "Erreur: Décompressez d'abord toute l'archive (clic droit, « Extraire tout… »), puis lancez ZELT_Install depuis le dossier obtenu." || result=1
  ended $status || result=1
  report "Windows : lancé seul depuis le dossier temporaire du zip, le programme demande de décompresser toute l'archive" $result

  windows_startup "$dir" "$display"
}

# The start-up of the program of one file against the DLL build of the Windows tests
# (scripts/windows.sh build: ZELT_Install.exe with Qt's and MinGW's DLLs found through
# WINEPATH), from the demo's archive folder, in two ways: to its main window shown and
# closed (ZELT_TEST_ANSWERS=close-main: the start-up checks included), and to its early
# end on a test manifest that cannot be read (a dialog answered, before any window:
# loading and Qt's start). Six runs of each in turn under one Wine server, the first
# left out; the median of each, with the sizes. A figure, not a check: nothing fails here.
windows_startup() { # the unpacked archive, the X display
  local dir=$1 display=$2 shared='' winepath='' plugins='' i t way
  local home=$work/demo/archive
  local -A runs=()
  eval "$(scripts/windows.sh env | grep -E '^(ZELT_WINDOWS_BUILD|ZELT_WINDOWS_PREFIX|WINEPATH)=')"
  shared=$ZELT_WINDOWS_BUILD/app/ZELT_Install.exe
  winepath=$WINEPATH
  plugins="Z:${ZELT_WINDOWS_PREFIX//\//\\}\\plugins"
  if [ ! -f "$shared" ]; then
    echo "mesure : pas de construction DLL ($shared) à comparer ; scripts/windows.sh build la fait"
    return 0
  fi
  timed() { # answers, test manifest, exe, then VAR=VALUE for Wine; prints the seconds
    local answers=$1 manifest=$2 exe=$3 s e
    shift 3
    s=$(date +%s.%N)
    (cd "$home" && DISPLAY=$display ZELT_TEST_ANSWERS=$answers ZELT_TEST_GAME_MANIFEST=$manifest \
      zelt_as_wine_user "$work/wine-prefix" "$@" timeout 120 wine "$exe" >/dev/null 2>&1) || true
    e=$(date +%s.%N)
    echo "$s $e" | awk '{ printf "%.3f", $2 - $1 }'
  }
  local window_manifest="Z:${home//\//\\}\\DRX\\game-version.sha1" no_manifest='Z:\nowhere\none.sha1'
  zelt_as_wine_user "$work/wine-prefix" wineserver -p 2>/dev/null || true
  for i in 1 2 3 4 5 6; do
    for way in window early; do
      if [ $way = window ]; then set -- close-main "$window_manifest"; else set -- OK "$no_manifest"; fi
      t=$(timed "$1" "$2" "$dir/ZELT_Install.exe")
      [ "$i" -eq 1 ] || runs[one-$way]+="$t "
      t=$(timed "$1" "$2" "$shared" WINEPATH="$winepath" QT_PLUGIN_PATH="$plugins")
      [ "$i" -eq 1 ] || runs[dll-$way]+="$t "
    done
  done
  zelt_as_wine_user "$work/wine-prefix" wineserver -k 2>/dev/null || true
  median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  local dlls
  dlls=$(du -ck "$ZELT_WINDOWS_PREFIX"/bin/Qt6{Core,Gui,Widgets}.dll | tail -1 | cut -f1)
  echo "mesure : ZELT_Install.exe d'un seul fichier $(du -k "$dir/ZELT_Install.exe" | cut -f1) Kio ; construction DLL : exe $(du -k "$shared" | cut -f1) Kio non réduit, Qt6Core/Gui/Widgets $dlls Kio"
  echo "mesure : démarrage sous Wine jusqu'à la fenêtre principale (médiane de 5) : un seul fichier $(median "${runs[one-window]}") s, construction DLL $(median "${runs[dll-window]}") s"
  echo "mesure : démarrage sous Wine jusqu'à la fin précoce (manifeste de test illisible, médiane de 5) : un seul fichier $(median "${runs[one-early]}") s, construction DLL $(median "${runs[dll-early]}") s"
  for way in one-window dll-window one-early dll-early; do echo "mesure : $way : ${runs[$way]}"; done
}

[ "$only" = windows ] || linux_test
[ "$only" = linux ] || windows_test

echo "release: $passed passed, $failed failed"
[ $failed -eq 0 ]
