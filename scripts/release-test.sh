#!/usr/bin/env bash
# Runs the release archives as a player would. scripts/release.sh builds them from a
# fresh demo's data (zelt-pack build's folder, its lists as INI files only); then each archive is unpacked into a
# folder of its own and its program, started from there with its dialogs answered
# (ZELT_TEST_ANSWERS), installs the demo translation and removes it again:
# - Linux: under Xvfb through the xcb platform plugin, in a mount namespace where the
#   system's library folder holds nothing but scripts/linux-system-libs.txt (and what
#   those need) and the system's Qt files are hidden;
# - Windows: under Wine, the game found through Steam's registry key (needs the
#   Windows build of scripts/windows.sh).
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
work=$build/test
version=1.2.3-test
passed=0 failed=0
xvfb='' # the Windows test's X server, stopped however the script ends
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT

scripts/deps.sh unzip
rm -rf "$work"
mkdir -p "$work"

# zelt-pack makes the demo; its own small build (no windows, no tests).
cmake --preset release -B "$build/tool" -DZELT_BUILD_GUI=OFF >/dev/null
cmake --build "$build/tool" -j "$(nproc)" --target zelt-pack >/dev/null
"$build/tool/tools/zelt-pack" demo "$work/demo" >/dev/null
data=$work/data
# The folder as zelt-pack build writes it, less the binary lists: release.sh makes them.
cp -r "$work/demo/archive/DRX" "$data"
rm "$data/zelt_install" "$data/zelt_uninstall"
cp -r "$work/demo/sourcemods/DRX" "$work/pristine"
echo "notes de travail" >"$data/.notes"  # hidden: not shipped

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
refusal "un fichier absent" "le fichier « sound\vo\intro_fr.wav » manque dans les données" \
  'rm sound/vo/intro_fr.wav'
refusal "un chemin qui sort du dossier" "« ..\resource\drx_french.txt » n'est pas un chemin relatif" \
  'sed -i "s/^File=resource.drx_french.txt/File=..\\\\resource\\\\drx_french.txt/" zelt_install.ini'
refusal "des données sans liste" "ni « zelt_uninstall.ini » ni « zelt_uninstall »" 'rm zelt_uninstall.ini'
refusal "une liste abîmée" "la liste « zelt_install.ini » ne se convertit pas" \
  'printf "[MAIN]\nFilesCount=0\n" >zelt_install.ini'

release_args=(--data "$data" --version "$version"
  --url https://qiva.example.org/duskreach/ --out "$work/out")
[ -z "$only" ] || release_args+=(--only "$only")
start=$SECONDS
scripts/release.sh "${release_args[@]}"
echo "release.sh : $((SECONDS - start)) s"
ls -l "$work/out"

# The game as the install list leaves it: added files as in the data, patched files with
# their FilePatchedSHA1.
installed_ok() { # game folder
  local game=$1 ok=0 tag file sha
  while IFS=$'\t' read -r tag file sha; do
    file=${file//\\//}
    case "$tag" in
      '$A') cmp -s "$data/$file" "$game/$file" || { echo "   « $file » n'a pas été copié" >&2; ok=1; } ;;
      '$P') [ "$(sha1sum <"$game/$file" | cut -c1-40)" = "$sha" ] ||
        { echo "   « $file » n'a pas été modifié comme prévu" >&2; ok=1; } ;;
    esac
  done < <(tr -d '\r' <"$data/zelt_install.ini" | awk -F= '
    /^\[FILE_/ { if (tag) print tag "\t" file "\t" sha; tag = "" }
    $1 == "Tag" { tag = $2 } $1 == "File" { file = $2 } $1 == "FilePatchedSHA1" { sha = $2 }
    END { if (tag) print tag "\t" file "\t" sha }')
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
install_and_remove() { # system, function that runs the program, how it runs
  local status result
  status=0
  "$2" "click-install|OK" "$work/$1-install.err" || status=$?
  result=0
  shown "$work/$1-install.err" "Informations: L'installation s'est déroulée avec succès." &&
    installed_ok "$game" || result=1
  report "$1 : l'archive installe la démo $3" $result
  result=0
  ended $status || result=1
  report "$1 : le programme se termine avec le code 0 après l'installation" $result

  status=0
  "$2" "click-uninstall|OK" "$work/$1-uninstall.err" || status=$?
  result=0
  shown "$work/$1-uninstall.err" "Informations: La désinstallation s'est déroulée avec succès." &&
    diff -r "$work/pristine" "$game" >&2 || result=1
  report "$1 : l'archive désinstalle la démo (le jeu redevient celui d'origine)" $result
  result=0
  ended $status || result=1
  report "$1 : le programme se termine avec le code 0 après la désinstallation" $result
}

# --- Linux --------------------------------------------------------------------------------
linux_test() {
  local run=$work/linux-run game=$work/demo/sourcemods/DRX system=$work/system-libs
  local dir lib n f status
  mkdir -p "$run"
  tar -xzf "$work/out/ZELT_Install-$version-linux-x86_64.tar.gz" -C "$run"
  dir=$run/ZELT_Install-$version-linux-x86_64

  # What the archive leaves to the system is exactly the documented list.
  mapfile -t patterns < <(grep -v '^#' scripts/linux-system-libs.txt | grep .)
  status=0
  while IFS= read -r f; do
    for n in $(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
      [ -e "$dir/lib/$n" ] && continue
      local known=1 p
      # shellcheck disable=SC2053 # the patterns are shell patterns
      for p in "${patterns[@]}"; do [[ $n == $p ]] && known=0; done
      [ $known -eq 0 ] || { echo "   $(basename "$f") a besoin de $n, absent de l'archive" >&2; status=1; }
    done
  done < <(find "$dir" -type f \( -name '*.so*' -o -name ZELT_Install \))
  report "Linux : l'archive porte toutes les bibliothèques hors de scripts/linux-system-libs.txt" $status
  status=0
  diff -r "$data" "$dir/DRX" | grep -v -e '^Only in .*: zelt_install$' -e '^Only in .*: zelt_uninstall$' \
    -e '^Only in .*: zelt_install.ini$' -e '^Only in .*: zelt_uninstall.ini$' -e '^Only in .*: .notes$' \
    -e '^Only in .*: game-version.sha1$' >&2 && status=1
  [ ! -e "$dir/DRX/.notes" ] && [ ! -e "$dir/DRX/game-version.sha1" ] && [ -s "$dir/DRX/zelt_install" ] &&
    [ -s "$dir/DRX/zelt_uninstall" ] || status=1
  report "Linux : DRX porte les données et les listes binaires, sans fichier caché, sans sources ni manifeste" $status

  # The library folder of the namespace: the listed libraries found here and all they need.
  mkdir -p "$system"
  for p in "${patterns[@]}"; do
    for lib in /usr/lib/x86_64-linux-gnu/$p; do
      [ -e "$lib" ] || continue
      cp -L "$lib" "$system/"
      while read -r n _ f _; do
        [[ $n == /* ]] && f=$n
        [[ $f == /* ]] && cp -Ln "$f" "$system/$(basename "$n")"
      done < <(ldd "$lib")
    done
  done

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

  install_and_remove Linux hidden_run "sans la Qt du système"
}

# --- Windows ------------------------------------------------------------------------------
windows_test() {
  local run=$work/windows-run game=$work/demo/sourcemods/DRX dir status
  mkdir -p "$run"
  (cd "$run" && unzip -q "$work/out/ZELT_Install-$version-windows-x64.zip")
  dir=$run/ZELT_Install-$version-windows-x64
  # Wine maps the read-only attribute to the write bits, which root ignores: the program
  # runs as an ordinary user id (a user namespace), with a Wine prefix of its own and
  # nothing of the build on its DLL path.
  local sourcemods="Z:${work//\//\\}\\demo\\sourcemods"
  as_player() { # command for bash -c, then its arguments
    unshare --user --map-user=7013 --map-group=7013 env -u WINEPATH -u QT_PLUGIN_PATH \
      -u QT_QPA_PLATFORM WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all \
      WINEDLLOVERRIDES="mscoree,mshtml=" bash -c "$1"'; code=$?; wineserver -w; exit $code' "${@:2}"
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
  # The executable's version resource and icon; every DLL that the program and its
  # plugins import is in the archive or is one of Windows' own (Wine's system32, and the
  # API sets).
  local rc status=0 f n
  rc=$(x86_64-w64-mingw32-windres -i "$dir/ZELT_Install.exe" -O rc 2>&1 | tr -d '\r')
  for f in 'FILEVERSION 1, 2, 3, 0' "VALUE \"FileVersion\", \"$version\"" 'RT_GROUP_ICON' \
    'VALUE "LegalCopyright", L"\251 2025 \311quipe QIVA"'; do
    grep -qF "$f" <<<"$rc" || { echo "   la ressource de ZELT_Install.exe n'a pas : $f" >&2; status=1; }
  done
  while IFS= read -r f; do
    for n in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
      [[ ${n,,} == api-ms-win-* ]] && continue  # API sets: names that Windows maps itself
      [ -n "$(find "$dir" "$work/wine-prefix/drive_c/windows/system32" -maxdepth 1 -iname "$n")" ] ||
        { echo "   $(basename "$f") importe $n, absent de l'archive et de Windows" >&2; status=1; }
    done
  done < <(find "$dir" -iname '*.dll' -o -iname '*.exe')
  [ -f "$dir/translations/qtbase_fr.qm" ] && [ -f "$dir/platforms/qwindows.dll" ] &&
    [ -s "$dir/DRX/zelt_install" ] && [ -f "$dir/lisez-moi.txt" ] || status=1
  report "Windows : l'archive porte sa ressource de version, ses DLL, ses greffons, DRX et lisez-moi.txt" $status

  # A program that does not end within two minutes is ended with its Wine processes.
  wine_run() { # answers, stderr file
    (cd "$dir" && DISPLAY=$display ZELT_TEST_ANSWERS=$1 bash -c "$(declare -f as_player); work=\$0
      as_player 'timeout 120 wine ZELT_Install.exe; c=\$?; [ \$c -ne 124 ] || wineserver -k; (exit \$c)'" \
      "$work" 2>"$2")
  }

  install_and_remove Windows wine_run "sous Wine (jeu trouvé par la clé de Steam)"
}

[ "$only" = windows ] || linux_test
[ "$only" = linux ] || windows_test

echo "release: $passed passed, $failed failed"
[ $failed -eq 0 ]
