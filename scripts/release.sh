#!/usr/bin/env bash
# Builds the release and writes the archives that players download:
#   ZELT_Install-<version>-windows-x64.zip     ZELT_Install.exe, one file (Qt, its
#                                              plugins and translation, the runtime inside)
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
#               and zelt_uninstall already binary, and the files and patch files they name;
#               its version label (zelt_version) is written here from --version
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
# One moment for every date the archives hold (files, zip entries, the compilers'
# __DATE__): the last commit's, so that the same sources give the same archives.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH=$epoch
declare -A timing

scripts/deps.sh patchelf qt6-translations-l10n python3
# shellcheck source=scripts/lib/closure.sh
. scripts/lib/closure.sh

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
# The translation's version label (docs/list-format.md): the release's version. A label
# that zelt-pack build --version wrote must be the same.
if [ -f "$data/zelt_version" ]; then
  label=$(head -n 1 "$data/zelt_version")
  [ "$label" = "$version" ] ||
    die "les données portent la version « $label » (zelt_version) et la publication la version « $version » : reconstruisez-les avec zelt-pack build --version $version"
fi
printf '%s\n' "$version" >"$stage/DRX/zelt_version"
echo "   zelt_version : $version"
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

# The data as the program judges them before an installation or a removal (zelt-pack
# check): its refusals stop the release; its notices (a file that no list takes is
# shipped all the same) are shown. Its standard output, every entry of both lists, fills
# the read-me.
"$pack" check --data "$stage/DRX" >"$build/entries.tsv" 2>"$build/check.log" || {
  sed 's/^/   /' "$build/check.log" >&2
  die "les données ne passent pas la vérification du programme (ci-dessus) : aucune archive n'est écrite"
}
sed 's/^/   /' "$build/check.log"

# --- lisez-moi.txt: the repository's text, the release's version, address and file lists --
# The read-me's four lists of files, from zelt-pack check's entries (LIST INDEX TAG FILE
# PATCHFILE ...), each block after its mark.
readme_lists() {
  awk -F'\t' '
    $1 == "zelt_install" && $3 == "$A" { copy = copy "       DRX\\" $4 "\n         -> JEU\\" $4 "\n" }
    $1 == "zelt_install" && $3 == "$P" { edit = edit "       JEU\\" $4 "\n         avec DRX\\" $5 "\n" }
    $1 == "zelt_uninstall" && $3 == "$D" { del = del "       JEU\\" $4 "\n" }
    $1 == "zelt_uninstall" && $3 == "$P" { undo = undo "       JEU\\" $4 "\n         avec DRX\\" $5 "\n" }
    function show(name, text) { printf "%s\n%s", name, (text == "" ? "       (aucun)\n" : text) }
    END {
      show("%FICHIERS_A_COPIER%", copy); show("%FICHIERS_A_MODIFIER%", edit)
      show("%FICHIERS_A_SUPPRIMER%", del); show("%FICHIERS_A_RETABLIR%", undo)
    }' "$build/entries.tsv"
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
! grep -v '%SOURCES%' "$stage/lisez-moi.txt" | grep -q '%[A-Z_]*%' || die "lisez-moi.txt garde une marque non remplacée"

# Each archive's read-me: the Debian source packages of the Qt and OpenSSL it carries.
readme_into() { # destination, the sources' text
  SOURCES=$2 awk '{ while ((at = index($0, "%SOURCES%")) > 0)
      $0 = substr($0, 1, at - 1) ENVIRON["SOURCES"] substr($0, at + 9); print }' \
    "$stage/lisez-moi.txt" >"$1"
  ! grep -q '%[A-Z_]*%' "$1" || die "lisez-moi.txt garde une marque non remplacée"
}
timing[data]=$((SECONDS - start))

# Files of a folder with a fixed date, for archives that do not change from run to run.
settle() { find "$1" -exec touch -h -d "@$epoch" {} +; }

# --- The Linux archive ---------------------------------------------------------------------
declare -A linux_where=() # library name -> where ldd finds it here
linux_lib_here() { [ -n "${linux_where[$1]:-}" ] && echo "${linux_where[$1]}"; }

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

  # Every library that the program and its plugins need (scripts/lib/closure.sh), less
  # those of scripts/linux-system-libs.txt. ldd gives where each lives here.
  local -a binaries=("$dest/ZELT_Install")
  while IFS= read -r f; do binaries+=("$f"); done < <(find "$dest/plugins" -name '*.so' | LC_ALL=C sort)
  linux_where=()
  for f in "${binaries[@]}"; do
    while read -r n _ lib _; do
      [[ $lib == /* ]] && linux_where[$n]=$lib
    done < <(ldd "$f")
  done
  local closure count=0
  closure=$(zelt_closure linux linux_lib_here "${binaries[@]}") || die "l'archive Linux ne peut pas être complète (ci-dessus)"
  while IFS=$'\t' read -r n lib _; do
    install -m 644 "$(readlink -f "$lib")" "$dest/lib/$n"
    count=$((count + 1))
  done <<<"$closure"
  # Found beside the program: its own folder's lib/, whatever the current folder.
  patchelf --set-rpath '$ORIGIN/lib' "$dest/ZELT_Install"
  for f in "$dest"/lib/*; do patchelf --set-rpath '$ORIGIN' "$f"; done
  find "$dest/plugins" -name '*.so' -exec patchelf --set-rpath '$ORIGIN/../../lib' {} \;
  strip --strip-unneeded "$dest/ZELT_Install" "$dest"/lib/* "$dest"/plugins/*/*.so

  cp -r "$stage/DRX" "$dest/DRX"
  readme_into "$dest/lisez-moi.txt" "qt6-base $(dpkg-query -W -f='${Version}' libqt6core6) et openssl $(dpkg-query -W -f='${Version}' libssl3)"
  settle "$dest"
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -C "$stage/linux" \
    -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
  echo "   $out/$name.tar.gz ($(du -k "$out/$name.tar.gz" | cut -f1) Kio, $count bibliothèques)"
}

# --- The Windows archive -------------------------------------------------------------------
# The program is one file (scripts/windows.sh static: Qt, its plugins, Qt's French
# translation, libcrypto and the MinGW runtime linked in); beside it only DRX and the
# read-me. zelt-pack.exe, the team's tool, is not for players: it stays out.
windows_archive() {
  local name=ZELT_Install-$version-windows-x64 dest winbuild=$build/windows exe
  [ -f scripts/windows.sh ] ||
    die "scripts/windows.sh manque dans cette version : l'archive Windows ne peut pas être construite (--only linux pour la seule archive Linux)"
  echo "   dépendances et construction par scripts/windows.sh static (build-release/windows)"
  ZELT_WINDOWS_STATIC_BUILD=$winbuild scripts/windows.sh static -- "${settings[@]}" \
    >"$build/windows-build.log" 2>&1 || {
    tail -40 "$build/windows-build.log" >&2
    die "la construction Windows a échoué (build-release/windows-build.log)"
  }
  exe=$winbuild/app/ZELT_Install.exe
  # One file indeed: everything it imports is Windows' own (scripts/lib/closure.sh, with
  # nothing to find beside it).
  no_dll_here() { return 1; }
  zelt_closure windows no_dll_here "$exe" >/dev/null ||
    die "ZELT_Install.exe demande une DLL qui n'est pas de Windows (ci-dessus) : il ne serait pas d'un seul fichier"

  dest=$stage/windows/$name
  rm -rf "$stage/windows"
  mkdir -p "$dest"
  install -m 644 "$exe" "$dest/ZELT_Install.exe"
  x86_64-w64-mingw32-strip --strip-unneeded "$dest/ZELT_Install.exe"

  cp -r "$stage/DRX" "$dest/DRX"
  # The versions that the static set was built from (its cache entry's record).
  local ZELT_WINDOWS_STATIC_PREFIX='' record
  eval "$(scripts/windows.sh env | grep '^ZELT_WINDOWS_STATIC_PREFIX=')"
  record=$(dirname "$ZELT_WINDOWS_STATIC_PREFIX")/done
  readme_into "$dest/lisez-moi.txt" "$(awk '$1 == "qt6-base" { q = $2 } $1 == "openssl" { o = $2 }
    END { printf "qt6-base %s et openssl %s", q, o }' "$record")"
  settle "$dest"
  python3 scripts/lib/zip_tree.py "$out/$name.zip" "$stage/windows" "$name" "$epoch"
  echo "   $out/$name.zip ($(du -k "$out/$name.zip" | cut -f1) Kio ; ZELT_Install.exe : $(du -k "$dest/ZELT_Install.exe" | cut -f1) Kio, un seul fichier)"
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

# The digests that the project publishes beside the archives, for players to check
# (sha256sum -c SHA256SUMS): every archive of this version in the output folder.
archives=()
for f in "ZELT_Install-$version-windows-x64.zip" "ZELT_Install-$version-linux-x86_64.tar.gz"; do
  [ -f "$out/$f" ] && archives+=("$f")
done
(cd "$out" && sha256sum -- "${archives[@]}" >SHA256SUMS.part && mv SHA256SUMS.part SHA256SUMS)
echo "== $out/SHA256SUMS :"
sed 's/^/   /' "$out/SHA256SUMS"
echo "== Durées (s) :$(for k in "${!timing[@]}"; do printf ' %s %s' "$k" "${timing[$k]}"; done)"
