# The libraries that a program and its plugins need, followed through the libraries'
# own needs: one walk for the Linux archive (ELF NEEDED entries) and one for the
# Windows archive (PE import tables). scripts/release.sh copies what the walk finds into
# an archive; scripts/release-test.sh walks the unpacked archive again and must find
# everything inside it. Sourced (bash).
#
# zelt_closure KIND RESOLVE FILE...
#   KIND     linux: the libraries of scripts/linux-system-libs.txt are the system's;
#            windows: Windows' own DLLs (zelt_windows_system_dll) are the system's.
#   RESOLVE  a command: RESOLVE NAME prints the path of the library NAME, or fails.
# Prints "NAME<tab>PATH<tab>NEEDED-BY" once for each library that is not the system's,
# in the order found, each followed through its own needs. Names a library that
# RESOLVE cannot find on standard error and returns 1.

zelt_closure_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The shell patterns of scripts/linux-system-libs.txt, one a line.
zelt_linux_system_libs() {
  grep -v '^#' "$zelt_closure_root/scripts/linux-system-libs.txt" | grep .
}

zelt_linux_system_lib() { # NAME
  local pattern
  while IFS= read -r pattern; do
    # shellcheck disable=SC2053 # the patterns are shell patterns
    [[ $1 == $pattern ]] && return 0
  done < <(zelt_linux_system_libs)
  return 1
}

# DLLs that every Windows has: never shipped.
zelt_windows_system_dlls=(advapi32 authz bcrypt comctl32 comdlg32 crypt32 d2d1 d3d9 d3d11 d3d12
  dcomp dnsapi dwmapi dwrite dxgi gdi32 gdiplus imm32 iphlpapi kernel32 msvcrt mpr netapi32 ntdll
  ole32 oleaut32 opengl32 rpcrt4 secur32 setupapi shcore shell32 shlwapi ucrtbase user32 userenv
  uxtheme version winmm ws2_32 wtsapi32)

zelt_windows_system_dll() { # NAME
  local name=${1,,} known
  [[ $name == api-ms-win-* || $name == ext-ms-win-* || $name == winspool.drv ]] && return 0
  for known in "${zelt_windows_system_dlls[@]}"; do [ "$name" = "$known.dll" ] && return 0; done
  return 1
}

# The names a binary needs, one a line.
zelt_needed() { # KIND FILE
  if [ "$1" = linux ]; then
    readelf -d "$2" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
  else
    x86_64-w64-mingw32-objdump -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'
  fi
}

zelt_closure() {
  local kind=$1 resolve=$2 file name key path
  shift 2
  local -a queue=("$@")
  local -A seen=()
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while IFS= read -r name; do
      # Windows' names ignore letter case.
      key=$name
      [ "$kind" = windows ] && key=${name,,}
      [ -n "${seen[$key]:-}" ] && continue
      if [ "$kind" = linux ]; then
        zelt_linux_system_lib "$name" && continue
      else
        zelt_windows_system_dll "$name" && continue
      fi
      path=$("$resolve" "$name") || {
        echo "la bibliothèque « $name » (pour $(basename "$file")) est introuvable" >&2
        return 1
      }
      seen[$key]=1
      printf '%s\t%s\t%s\n' "$name" "$path" "$(basename "$file")"
      queue+=("$path")
    done < <(zelt_needed "$kind" "$file")
  done
}
