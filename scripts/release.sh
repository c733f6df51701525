#!/usr/bin/env bash
# Builds the release and writes the archives that players download:
#   ZELT_Install-<version>-windows-x64.zip     ZELT_Install.exe, its Qt and runtime DLLs
#                                              and plugins, Qt's French translations
#   ZELT_Install-<version>-linux-x86_64.tar.gz ZELT_Install with every library it needs
#                                              beside it (scripts/linux-system-libs.txt
#                                              names the few it leaves to the system)
# each with the DRX data folder and lisez-moi.txt, in a folder of the archive's name.
#
# Usage: scripts/release.sh --data FOLDER --url ADDRESS --version VERSION [--manifest FILE]
#                           [--copyright TEXT] [--out FOLDER] [--only linux|windows]
#   --data      the translation team's data, laid out as the program's DRX folder (as
#               zelt-pack build writes it): the lists zelt_install.ini and
#               zelt_uninstall.ini (docs/list-format.md; converted here), or zelt_install
#               and zelt_uninstall already binary, and the files and patch files they name
#   --manifest  the sha1sum-style digests of the five files of the real game version
#               (default: the data folder's game-version.sha1, which zelt-pack build writes)
#   --url       the project's web page; --copyright the copyright line (default: the
#               program's own); --version the release's version (1.2.0, 1.2.0-beta1)
#   --out       where the archives go (default: out/)
# Build folders: build-release/ (or $ZELT_RELEASE_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

die() {
  echo "release.sh : $*" >&2
  exit 1
}

usage() {
  sed -n '/^# Usage:/,/^# Build folders/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

data='' manifest='' url='' version='' copyright='' copyright_set=0 out=out only=''
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --data) data=$2 ;;
    --manifest) manifest=$2 ;;
    --url) url=$2 ;;
    --version) version=$2 ;;
    --copyright) copyright=$2 copyright_set=1 ;;
    --out) out=$2 ;;
    --only) only=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ -n "$data" ] && [ -n "$url" ] && [ -n "$version" ] || usage
case "$only" in '' | linux | windows) ;; *) usage ;; esac
[ -d "$data" ] || die "le dossier de données « $data » n'existe pas"
[ -n "$manifest" ] || manifest=$data/game-version.sha1
[ -f "$manifest" ] || die "le manifeste « $manifest » n'existe pas (--manifest FICHIER)"
# The version names files: the same rule as ZELT_VERSION (cmake/ZeltSettings.cmake).
[[ $version =~ ^[0-9]+\.[0-9]+(\.[0-9]+){0,2}(-[0-9A-Za-z.]+)?$ ]] ||
  die "la version « $version » doit s'écrire MAJEUR.MINEUR[.CORRECTIF[.BUILD]][-ÉTIQUETTE] (par exemple 1.2.0 ou 1.2.0-beta1)"
data=$(cd "$data" && pwd)
manifest=$(cd "$(dirname "$manifest")" && pwd)/$(basename "$manifest")
mkdir -p "$out"
out=$(cd "$out" && pwd)

build=${ZELT_RELEASE_BUILD_DIR:-$root/build-release}
mkdir -p "$build"
build=$(cd "$build" && pwd)
stage=$build/stage
epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
declare -A timing

scripts/deps.sh patchelf qt6-translations-l10n zip

# On top of the presets release (Linux) and windows (which the Release type turns into a
# release build too).
settings=(-DCMAKE_BUILD_TYPE=Release "-DZELT_GAME_MANIFEST=$manifest" "-DZELT_WEB_URL=$url"
  "-DZELT_VERSION=$version")
if [ $copyright_set -eq 1 ]; then
  settings+=("-DZELT_COPYRIGHT=$copyright")
else
  settings+=(-UZELT_COPYRIGHT) # back to the program's own line
fi

# --- The Linux build (its zelt-pack also converts and checks the lists) -------------------
start=$SECONDS
echo "== Construction Linux (build-release/linux)"
cmake --preset release -B "$build/linux" "${settings[@]}" >"$build/linux-configure.log" 2>&1 || {
  cat "$build/linux-configure.log" >&2
  die "la configuration a échoué (ci-dessus)"
}
cmake --build "$build/linux" -j "$(nproc)" --target ZELT_Install zelt-pack >"$build/linux-build.log" 2>&1 || {
  tail -40 "$build/linux-build.log" >&2
  die "la construction a échoué (build-release/linux-build.log)"
}
pack=$build/linux/tools/zelt-pack
timing[linux-build]=$((SECONDS - start))

# --- The data folder: DRX with the binary lists ------------------------------------------
start=$SECONDS
rm -rf "$stage"
mkdir -p "$stage/DRX"
echo "== Données : $data"
cp -rL "$data/." "$stage/DRX/" || die "impossible de copier les données"
# The lists' sources and the game's manifest (zelt-pack build writes both) are no data of
# the program.
rm -f "$stage/DRX/zelt_install.ini" "$stage/DRX/zelt_uninstall.ini" "$stage/DRX/game-version.sha1"
# Hidden files (a .git folder, an editor's backups) are no data of the program.
while IFS= read -r -d '' f; do
  echo "   « ${f#"$stage/DRX/"} » est caché : il n'est pas livré"
  rm -rf "$f"
done < <(find "$stage/DRX" -mindepth 1 -name '.*' -prune -print0)
for list in zelt_install zelt_uninstall; do
  if [ -f "$data/$list.ini" ]; then
    "$pack" convert "$data/$list.ini" "$stage/DRX/$list" >"$build/$list-convert.log" 2>&1 || {
      cat "$build/$list-convert.log" >&2
      die "la liste « $list.ini » ne se convertit pas (ci-dessus)"
    }
    echo "   $list.ini converti en $list"
  elif [ -f "$data/$list" ]; then
    echo "   $list pris tel quel (déjà binaire)"
  else
    die "ni « $list.ini » ni « $list » dans $data"
  fi
done

# Entries of a binary list, one a line: tag, file, patch file, file digest, patch digest,
# separated by tabs (names in UTF-8).
entries() {
  "$pack" dump "$1" | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r' | awk '
    function value(line) {
      sub(/^[^=]*= */, "", line)
      if (line ~ /^".*"$/) line = substr(line, 2, length(line) - 2)
      return line
    }
    function emit() { if (n) printf "%s\t%s\t%s\t%s\t%s\n", tag, file, patch, sha, psha }
    /^\[FILE_[0-9]+\]$/ { emit(); n++; tag = file = patch = sha = psha = "null"; next }
    /^Tag=/ { tag = value($0) }
    /^File=/ { file = value($0) }
    /^PatchFile=/ { patch = value($0) }
    /^FileSHA1=/ { sha = value($0) }
    /^PatchFileSHA1=/ { psha = value($0) }
    END { emit() }'
}

problems=0
problem() {
  echo "   ERREUR : $*" >&2
  problems=$((problems + 1))
}

# A name from a list, as the program joins it to a folder: relative, without "..".
# Sets unix to the name with slashes.
checked_path() {
  unix=${1//\\//}
  if [[ $unix == /* || $unix =~ ^[A-Za-z]: || /$unix/ == */../* ]]; then
    problem "« $1 » n'est pas un chemin relatif à un dossier : le programme le refuserait"
    return 1
  fi
}

# What the program's source check verifies before an installation or a removal.
check_source() { # list name, digest
  if [ "$2" = null ] || [ "$3" = null ]; then
    problem "$1 : une entrée sans nom ou sans empreinte (« $2 ») : le programme refuserait les données"
    return
  fi
  checked_path "$2" || return 0
  if [ ! -f "$stage/DRX/$unix" ]; then
    problem "$1 : le fichier « $2 » manque dans les données (les majuscules comptent sous Linux)"
  elif [ "$(sha1sum <"$stage/DRX/$unix" | cut -c1-40)" != "$3" ]; then
    problem "$1 : l'empreinte de « $2 » n'est pas celle de la liste ($3)"
  fi
  used[$unix]=1
}

declare -A used=([zelt_install]=1 [zelt_uninstall]=1)
for list in zelt_install zelt_uninstall; do
  listed=$(entries "$stage/DRX/$list") || die "la liste « $list » ne se relit pas"
  [ -n "$listed" ] || die "la liste « $list » n'a aucune entrée"
  while IFS=$'\t' read -r tag file patch sha psha; do
    case "$tag" in
      '$P') check_source "$list" "$patch" "$psha" ;;
      '$A' | '$D') [ $list = zelt_uninstall ] || check_source "$list" "$file" "$sha" ;;
      *) echo "   attention : $list, « $file » : l'étiquette « $tag » n'est suivie par le programme ni à l'installation ni à la désinstallation" ;;
    esac
    checked_path "$file" || true
  done <<<"$listed"
done
[ $problems -eq 0 ] || die "$problems problème(s) dans les données : aucune archive n'est écrite"
while IFS= read -r -d '' f; do
  f=${f#./}
  [ -n "${used[$f]:-}" ] || echo "   attention : « $f » n'est nommé par aucune liste (il est livré quand même)"
done < <(cd "$stage/DRX" && find . -type f -print0)

# --- lisez-moi.txt: the repository's text, the release's version, address and file lists --
readme_lists() { # awk program's input: the two lists' entries
  {
    entries "$stage/DRX/zelt_install" | sed 's/^/I\t/'
    entries "$stage/DRX/zelt_uninstall" | sed 's/^/U\t/'
  } | awk -F'\t' '
    $1 == "I" && $2 == "$A" { copy = copy "       DRX\\" $3 "\n         -> JEU\\" $3 "\n" }
    $1 == "I" && $2 == "$P" { edit = edit "       JEU\\" $3 "\n         avec DRX\\" $4 "\n" }
    $1 == "U" && $2 == "$D" { del = del "       JEU\\" $3 "\n" }
    $1 == "U" && $2 == "$P" { undo = undo "       JEU\\" $3 "\n         avec DRX\\" $4 "\n" }
    function show(name, text) { printf "%s\n%s", name, (text == "" ? "       (aucun)\n" : text) }
    END {
      show("%FICHIERS_A_COPIER%", copy); show("%FICHIERS_A_MODIFIER%", edit)
      show("%FICHIERS_A_SUPPRIMER%", del); show("%FICHIERS_A_RETABLIR%", undo)
    }'
}
readme_lists >"$build/readme-lists.txt"
# The template is UTF-8 with a byte-order mark and CR LF; so is the result.
sed '1s/^\xEF\xBB\xBF//' res/lisez-moi.txt | tr -d '\r' |
  VERSION=$version SITE=$url awk -v lists="$build/readme-lists.txt" '
    BEGIN {
      while ((getline line < lists) > 0) {
        if (line ~ /^%FICHIERS_[A-Z_]*%$/) { key = line; block[key] = ""; continue }
        block[key] = block[key] line "\n"
      }
    }
    function put(text, mark, value,   at) {
      while ((at = index(text, mark)) > 0)
        text = substr(text, 1, at - 1) value substr(text, at + length(mark))
      return text
    }
    $0 in block { printf "%s", block[$0]; next }
    { print put(put($0, "%VERSION%", ENVIRON["VERSION"]), "%SITE%", ENVIRON["SITE"]) }' |
  sed 's/$/\r/' | { printf '\xEF\xBB\xBF'; cat; } >"$stage/lisez-moi.txt"
! grep -q '%[A-Z_]*%' "$stage/lisez-moi.txt" || die "lisez-moi.txt garde une marque non remplacée"
timing[data]=$((SECONDS - start))

# Files of a folder with a fixed date, for archives that do not change from run to run.
settle() { find "$1" -exec touch -h -d "@$epoch" {} +; }

# --- The Linux archive ---------------------------------------------------------------------
linux_archive() {
  local name=ZELT_Install-$version-linux-x86_64 dest plugins translations lib f n
  dest=$stage/linux/$name
  plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
  translations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)
  rm -rf "$stage/linux"
  mkdir -p "$dest/lib" "$dest/translations"
  install -m 755 "$build/linux/app/ZELT_Install" "$dest/ZELT_Install"
  # The platform plugin, its OpenGL integrations, the JPEG reader (the background picture)
  # and the compose input context (dead keys of French keyboards).
  for f in platforms/libqxcb.so xcbglintegrations/libqxcb-glx-integration.so \
    xcbglintegrations/libqxcb-egl-integration.so imageformats/libqjpeg.so \
    platforminputcontexts/libcomposeplatforminputcontextplugin.so; do
    [ -f "$plugins/$f" ] || die "le greffon Qt « $plugins/$f » manque"
    install -D -m 644 "$plugins/$f" "$dest/plugins/$f"
  done
  for f in qt_fr.qm qtbase_fr.qm; do
    [ -f "$translations/$f" ] || die "la traduction de Qt « $translations/$f » manque"
    install -m 644 "$translations/$f" "$dest/translations/$f"
  done
  printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' >"$dest/qt.conf"

  # Every library that the program and its plugins need, followed from their NEEDED
  # entries, less those of scripts/linux-system-libs.txt. ldd gives where each lives here.
  local -A where=() taken=()
  local -a queue=("$dest/ZELT_Install") system=()
  while IFS= read -r f; do queue+=("$f"); done < <(find "$dest/plugins" -name '*.so')
  mapfile -t system < <(grep -v '^#' scripts/linux-system-libs.txt | grep .)
  for f in "${queue[@]}"; do
    while read -r n _ lib _; do
      [[ $lib == /* ]] && where[$n]=$lib
    done < <(ldd "$f")
  done
  is_system() {
    local pattern
    # shellcheck disable=SC2053 # the patterns are shell patterns
    for pattern in "${system[@]}"; do [[ $1 == $pattern ]] && return 0; done
    return 1
  }
  while [ ${#queue[@]} -gt 0 ]; do
    f=${queue[0]}
    queue=("${queue[@]:1}")
    for n in $(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
      is_system "$n" && continue
      [ -n "${taken[$n]:-}" ] && continue
      lib=${where[$n]:-}
      [ -n "$lib" ] || die "la bibliothèque « $n » (pour $(basename "$f")) est introuvable"
      install -m 644 "$(readlink -f "$lib")" "$dest/lib/$n"
      taken[$n]=1
      queue+=("$dest/lib/$n")
    done
  done
  # Found beside the program: its own folder's lib/, whatever the current folder.
  patchelf --set-rpath '$ORIGIN/lib' "$dest/ZELT_Install"
  for f in "$dest"/lib/*; do patchelf --set-rpath '$ORIGIN' "$f"; done
  find "$dest/plugins" -name '*.so' -exec patchelf --set-rpath '$ORIGIN/../../lib' {} \;
  strip --strip-unneeded "$dest/ZELT_Install" "$dest"/lib/* "$dest"/plugins/*/*.so

  cp -r "$stage/DRX" "$dest/DRX"
  cp "$stage/lisez-moi.txt" "$dest/lisez-moi.txt"
  settle "$dest"
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -C "$stage/linux" \
    -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
  echo "   $out/$name.tar.gz ($(du -k "$out/$name.tar.gz" | cut -f1) Kio, ${#taken[@]} bibliothèques)"
}

# --- The Windows archive -------------------------------------------------------------------
# DLLs that every Windows has: not shipped. A DLL that is neither found among the build's
# DLLs nor one of these stops the release.
windows_system_dlls=(advapi32 authz bcrypt comctl32 comdlg32 crypt32 d2d1 d3d9 d3d11 d3d12 dcomp
  dnsapi dwmapi dwrite dxgi gdi32 gdiplus imm32 iphlpapi kernel32 msvcrt mpr netapi32 ntdll ole32
  oleaut32 opengl32 rpcrt4 secur32 setupapi shcore shell32 shlwapi ucrtbase user32 userenv uxtheme
  version winmm ws2_32 wtsapi32)
windows_system_dll() {
  local name=${1,,} known
  [[ $name == api-ms-win-* || $name == ext-ms-win-* || $name == winspool.drv ]] && return 0
  for known in "${windows_system_dlls[@]}"; do [ "$name" = "$known.dll" ] && return 0; done
  return 1
}

windows_archive() {
  local name=ZELT_Install-$version-windows-x64 dest winbuild=$build/windows f n dll dir wine_dirs
  [ -f scripts/windows.sh ] ||
    die "scripts/windows.sh manque dans cette version : l'archive Windows ne peut pas être construite (--only linux pour la seule archive Linux)"
  echo "   dépendances et construction par scripts/windows.sh (build-release/windows)"
  ZELT_WINDOWS_BUILD=$winbuild scripts/windows.sh deps >"$build/windows-deps.log" 2>&1 || {
    tail -30 "$build/windows-deps.log" >&2
    die "les dépendances Windows n'ont pas pu être construites (build-release/windows-deps.log)"
  }
  ZELT_WINDOWS_BUILD=$winbuild scripts/windows.sh build -- "${settings[@]}" -DZELT_BUILD_TESTS=OFF \
    -DZELT_BUILD_BENCH=OFF >"$build/windows-build.log" 2>&1 || {
    tail -40 "$build/windows-build.log" >&2
    die "la construction Windows a échoué (build-release/windows-build.log)"
  }
  local ZELT_WINDOWS_PREFIX='' WINEPATH=''
  eval "$(ZELT_WINDOWS_BUILD=$winbuild scripts/windows.sh env)"
  # Where the DLLs are: the folders that Wine searches for the build's tests, named as
  # Wine names them (drive Z: is the root).
  local -a search=()
  IFS=';' read -r -a wine_dirs <<<"$WINEPATH"
  for dir in "${wine_dirs[@]}"; do
    [[ $dir == [Zz]:* ]] && dir=${dir:2}
    search+=("${dir//\\//}")
  done
  local objdump=x86_64-w64-mingw32-objdump

  dest=$stage/windows/$name
  rm -rf "$stage/windows"
  mkdir -p "$dest/translations"
  install -m 644 "$winbuild/app/ZELT_Install.exe" "$dest/ZELT_Install.exe"
  # The platform plugin, the native style and the JPEG reader (the background picture).
  for f in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll; do
    [ -f "$ZELT_WINDOWS_PREFIX/plugins/$f" ] || die "le greffon Qt « $f » manque dans $ZELT_WINDOWS_PREFIX/plugins"
    install -D -m 644 "$ZELT_WINDOWS_PREFIX/plugins/$f" "$dest/$f"
  done
  local translations
  translations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)
  for f in qt_fr.qm qtbase_fr.qm; do install -m 644 "$translations/$f" "$dest/translations/$f"; done
  printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$dest/qt.conf"

  # Every DLL that the program and its plugins import, followed through the DLLs' own
  # imports, found in the build's folders (Qt, the MinGW runtime).
  local -A taken=()
  local -a queue=("$dest/ZELT_Install.exe" "$dest"/platforms/*.dll "$dest"/styles/*.dll
    "$dest"/imageformats/*.dll)
  while [ ${#queue[@]} -gt 0 ]; do
    f=${queue[0]}
    queue=("${queue[@]:1}")
    for n in $("$objdump" -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'); do
      [ -n "${taken[${n,,}]:-}" ] && continue
      dll=''
      for dir in "${search[@]}"; do
        dll=$(find "$dir" -maxdepth 1 -iname "$n" -print -quit 2>/dev/null || true)
        [ -n "$dll" ] && break
      done
      if [ -z "$dll" ]; then
        windows_system_dll "$n" && continue
        die "la DLL « $n » (pour $(basename "$f")) est introuvable"
      fi
      install -m 644 "$dll" "$dest/$(basename "$dll")"
      taken[${n,,}]=1
      queue+=("$dest/$(basename "$dll")")
    done
  done
  x86_64-w64-mingw32-strip --strip-unneeded "$dest"/*.exe "$dest"/*.dll "$dest"/*/*.dll

  cp -r "$stage/DRX" "$dest/DRX"
  cp "$stage/lisez-moi.txt" "$dest/lisez-moi.txt"
  settle "$dest"
  rm -f "$out/$name.zip"
  (cd "$stage/windows" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -9 -q -@ "$out/$name.zip")
  echo "   $out/$name.zip ($(du -k "$out/$name.zip" | cut -f1) Kio, ${#taken[@]} DLL)"
}

if [ "$only" != windows ]; then
  start=$SECONDS
  echo "== Archive Linux"
  linux_archive
  timing[linux-archive]=$((SECONDS - start))
fi
if [ "$only" != linux ]; then
  start=$SECONDS
  echo "== Archive Windows"
  windows_archive
  timing[windows]=$((SECONDS - start))
fi

echo "== Durées (s) :$(for k in "${!timing[@]}"; do printf ' %s %s' "$k" "${timing[$k]}"; done)"
