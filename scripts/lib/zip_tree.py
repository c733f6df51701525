#!/usr/bin/env python3
"""Writes the Windows archive: a zip of one folder that every extractor reads alike.

    zip_tree.py ARCHIVE PARENT NAME EPOCH

ARCHIVE gets PARENT/NAME and everything below it, under names that start with NAME/.
- Names are UTF-8 with the zip format's UTF-8 flag (general purpose bit 11) on every
  name that is not plain ASCII: without it a zip name is code page 437, and Windows'
  own extractor and Python's make "fran├ºais" of "français".
- The same tree gives the same bytes: entries sorted by name, every time the moment
  EPOCH (seconds, UTC; the zip format keeps even seconds of local time: written as
  UTC), fixed permissions, no extra fields, deflate at level 9.
Symbolic links are refused: the archive holds files and folders only.
"""
import os
import stat
import sys
import time
import zipfile


def entries(parent, name):
    """(archive name, path, is folder) for NAME and all below it, sorted."""
    found = []
    for folder, dirs, files in os.walk(os.path.join(parent, name)):
        for item in dirs + files:
            path = os.path.join(folder, item)
            if os.path.islink(path):
                sys.exit(f"zip_tree.py : « {path} » est un lien symbolique")
        relative = os.path.relpath(folder, parent).replace(os.sep, "/")
        found.append((relative + "/", folder, True))
        found.extend((relative + "/" + item, os.path.join(folder, item), False) for item in files)
    return sorted(found)


def main():
    if len(sys.argv) != 5:
        sys.exit("Usage : zip_tree.py ARCHIVE PARENT NAME EPOCH")
    archive, parent, name, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    # The zip format's dates start in 1980.
    moment = time.gmtime(max(epoch, 315532800))[:6]
    part = archive + ".part"
    with zipfile.ZipFile(part, "w") as out:
        for entry, path, folder in entries(parent, name):
            info = zipfile.ZipInfo(entry, moment)
            info.create_system = 3  # Unix: the permissions below are read as such
            if folder:
                info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10  # MS-DOS folder bit
                out.writestr(info, b"")
            else:
                info.external_attr = (stat.S_IFREG | 0o644) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as data:
                    out.writestr(info, data.read(), compresslevel=9)
    os.replace(part, archive)


if __name__ == "__main__":
    main()
