#!/usr/bin/env bash
# Adds one large file (512 MiB, or MIB mebibytes of zeros) to the install list of a demo
# made by zelt-pack demo, so that a copy stays on the screen for a while.
# Usage: demo-large-file.sh DEMO ZELT_PACK [MIB]
set -euo pipefail
demo=$1 pack=$2 mib=${3:-}
mkdir -p "$demo/archive/DRX/maps"
if [ -n "$mib" ]; then
  head -c "$((mib * 1048576))" /dev/zero >"$demo/archive/DRX/maps/drx_big_fr.bsp"
else
  head -c 536870912 /dev/urandom >"$demo/archive/DRX/maps/drx_big_fr.bsp"
fi
sum=$(sha1sum "$demo/archive/DRX/maps/drx_big_fr.bsp" | cut -d' ' -f1)
ini=$demo/lists/zelt_install.ini
count=$(sed -n 's/^FilesCount=//p' "$ini" | tr -d '\r')
# One more entry at the end of the list.
sed -i "s/^FilesCount=.*/FilesCount=$((count + 1))/" "$ini"
printf '\r\n[FILE_%d]\r\nTag=$A\r\nFile=maps\\drx_big_fr.bsp\r\nPatchFile=null\r\nFileSHA1=%s\r\nPatchFileSHA1=null\r\nFilePatchedSHA1=null\r\n' \
  "$count" "$sum" >>"$ini"
"$pack" convert "$ini" "$demo/archive/DRX/zelt_install" >/dev/null
