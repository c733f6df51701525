# Wine as an ordinary user, for the Windows tests (scripts/windows.sh) and the Windows
# archive's test (scripts/release-test.sh). Sourced (bash).
#
# Wine maps the read-only attribute to the Unix write bits, which root ignores: run as
# root, the programs run as this user id inside a user namespace (files keep their
# owner, root's power to write any file is gone).
#
# Address randomisation is off for them (setarch -R): Debian's Wine has no preloader to
# reserve the address of the shared user data (0x7ffe0000) before anything else, and
# the kernel starts the heap of its loader (linked at 0x7d000000) anywhere in the
# gigabyte above the loader; about one start in 3,000 found its heap there and failed
# with "failed to map the shared user data: c0000018" before the program ran.
zelt_wine_uid=7013

# zelt_as_wine_user PREFIX [VAR=VALUE...] COMMAND...: COMMAND with the Wine prefix
# PREFIX, Wine's messages off, address randomisation off, no Mono, Gecko or menu
# entries installed, and nothing of the caller's Wine DLL path or Qt settings (WINEPATH,
# QT_PLUGIN_PATH, QT_QPA_PLATFORM) unless VAR=VALUE gives them.
zelt_as_wine_user() {
  local prefix=$1
  shift
  local -a as_user=()
  [ "$(id -u)" -ne 0 ] || as_user=(unshare --user "--map-user=$zelt_wine_uid" "--map-group=$zelt_wine_uid")
  "${as_user[@]}" setarch "$(uname -m)" --addr-no-randomize \
    env -u WINEPATH -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM WINEPREFIX="$prefix" \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=" "$@"
}
