#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets under fuzz/corpus/<target>/.

The seeds are the shapes the test suite and the demo use: patch files in each
encoding and line-end style with good and bad headers, targets in each encoding, INI
lists with the keys and the damage the list tests cover, and registry.vdf files in
the layouts Steam writes. Binary lists are written from the signature and the
scrambler offsets that patcher/text/ZListFormat.h defines, so they pass the header
check. Run it again after changing a format: fuzz/make_corpus.py; the files are
committed.
"""
import hashlib
import os
import re

ROOT = os.path.dirname(os.path.abspath(__file__))


def encodings(text):
    """The text as each encoding the engine reads it: 1252, UTF-8 +BOM, UTF-16 LE/BE +BOM."""
    return {
        "cp1252": text.encode("cp1252", errors="replace"),
        "utf8bom": b"\xef\xbb\xbf" + text.encode("utf-8"),
        "utf16le": b"\xff\xfe" + text.encode("utf-16-le"),
        "utf16be": b"\xfe\xff" + text.encode("utf-16-be"),
    }


def write(target, name, data):
    folder = os.path.join(ROOT, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


TARGET = ('"lang"\r\n{\r\n"Language" "English"\r\n"Tokens"\r\n{\r\n'
          '"GameUI_Quit"\t"Quit"\r\n"GameUI_Options"\t"Options"\r\n'
          '"GameUI_Credits"  "Credits "\r\n}\r\n}')

PATCHES = {
    "good": ">3\r\n@6\r\n-\"GameUI_Quit\"\t\"Quit\"\r\n+\"GameUI_Quit\"\t\"Quitter\"\r\n\\\r\n"
            "@7\r\n+\"GameUI_Options\"\t\"Options du jeu\"\r\n-\"gameui_options\"\t\"options\"\r\n\\\r\n"
            "  @8\r\n  -\"GameUI_Credits\"  \"Credits \"\r\n  +\"GameUI_Credits\"  \"Générique – œuvre €\"\r\n  \\ fin\r\n",
    "lf": ">1\n@6\n-\"GameUI_Quit\"\t\"Quit\"\n+\"GameUI_Quit\"\t\"Quitter\"\n\\\n",
    "cr": ">1\r@6\r-\"GameUI_Quit\"\t\"Quit\"\r+\"GameUI_Quit\"\t\"Quitter\"\r\\\r",
    "letters_header": ">abc\n@6\n-\"GameUI_Quit\"\t\"Quit\"\n+x\n\\\n",
    "no_header": "@6\n-a\n+b\n\\\n",
    "gt_alone": ">\n@1\n-a\n+b\n\\\n",
    "bad_numbers": ">2\n@\n@x\n@-1\n-orphan\n+orphan\n\\\n@0\n-a\n+b\n\\\n@99999999999\n\\\n@11\n-a\n\\\n",
    "unclosed": ">1\n@2\n-{\n+[\n",
    "nul": ">1\n@6\n-a\x00b\n+c\n\\\n",
    "twice": ">2\n@6\n-\"GameUI_Quit\"\t\"Quit\"\n+x\n\\\n@6\n-X\n+y\n\\\n",
    "empty": "",
}


def patch_seeds():
    for name, text in PATCHES.items():
        for enc, data in encodings(text).items():
            write("fuzz_readpatch", f"{name}-{enc}", data)
    for tenc, target in encodings(TARGET).items():
        for pname in ("good", "lf", "letters_header", "bad_numbers", "twice"):
            for penc, patch in encodings(PATCHES[pname]).items():
                if penc not in (tenc, "cp1252"):
                    continue
                write("fuzz_patch", f"{tenc}-{pname}-{penc}",
                      len(target).to_bytes(2, "little") + target + patch)
    # targets without a final line end, with LF only, and empty
    for tname, target in (("nofinal", b"a\r\nb"), ("lfonly", b"a\nb\nc\n"), ("emptytarget", b"")):
        patch = b">1\n@2\n-B\n+z\n\\\n"
        write("fuzz_patch", tname, len(target).to_bytes(2, "little") + target + patch)


def sha(text):
    return hashlib.sha1(text.encode()).hexdigest()


INIS = {
    "install": "[MAIN]\r\nFilesCount=3\r\n\r\n[FILE_0]\r\nTag=$A\r\nFile=materials\\vgui\\logo_fr.vtf\r\n"
               "PatchFile=null\r\nFileSHA1=" + sha("a") + "\r\nPatchFileSHA1=null\r\nFilePatchedSHA1=null\r\n\r\n"
               "[FILE_1]\r\nTag=$P\r\nFile=resource\\duskreach_english.txt\r\nPatchFile=patches\\duskreach_english.patch\r\n"
               "FileSHA1=" + sha("b") + "\r\nPatchFileSHA1=" + sha("c") + "\r\nFilePatchedSHA1=" + sha("d") + "\r\n"
               "[FILE_2]\r\nTag=$a\r\nFile=\"sound\\voix é.wav\"\r\n",
    "uninstall": "[MAIN]\nFilesCount=2\n[FILE_0]\nTag=$D\nFile=materials\\vgui\\logo_fr.vtf\n"
                 "[FILE_1]\nTag=$P\nFile=resource\\duskreach_english.txt\nPatchFile=patches\\rev.patch\n",
    "gaps_and_refusals": "; list with a hole and refused entries\n[main]\nfilescount = 4\n[FILE_0]\nTag=$A\nFile=a.txt\n"
                         "[FILE_2]\nTag=-1\nFile=b.txt\n[FILE_3]\nTag=$P\nFile=null\nFile=second\n",
    "long_value": "[MAIN]\nFilesCount=1\n[FILE_0]\nTag=$A\nFile=" + "x" * 300 + "\n",
    "zero": "[MAIN]\nFilesCount=0\n",
    "not_a_number": "[MAIN]\nFilesCount=deux\n[FILE_0]\nTag=$A\nFile=a\n",
    "no_main": "[FILE_0]\nTag=$A\nFile=a\n",
}


def ini_seeds():
    for target in ("fuzz_convert", "fuzz_ini"):
        for name, text in INIS.items():
            write(target, name, text.encode("cp1252"))
        write(target, "install-utf8bom", b"\xef\xbb\xbf" + INIS["install"].encode("utf-8"))


def list_format():
    """The signature and scrambler offsets, read from the engine's own header."""
    text = open(os.path.join(ROOT, "..", "patcher", "text", "ZListFormat.h"), encoding="utf-8").read()
    sign = re.search(r'KListSignature\[\] = u"([^"]*)"', text).group(1)
    offsets = [int(x, 0) for x in
               re.search(r"KListScrambleOffsets = \{([^}]*)\}", text).group(1).split(",")]
    return sign, offsets


def field(text, capacity, offsets):
    units = text.encode("cp1252", errors="replace").decode("cp1252")
    shifted = "".join(chr((ord(c) + offsets[i % 4]) % 65536) for i, c in enumerate(units))
    data = shifted.encode("cp1252", errors="replace")[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def encode_list(entries, sign, offsets, count=None):
    out = bytes([1]) + field(sign, 26, offsets) + bytes([len(entries) if count is None else count])
    for e in entries:
        out += field(e.get("Tag", "-1"), 2, offsets)
        out += field(e.get("File", "null"), 255, offsets)
        out += field(e.get("PatchFile", "null"), 255, offsets)
        for key in ("FileSHA1", "PatchFileSHA1", "FilePatchedSHA1"):
            out += field(e.get(key, "null"), 40, offsets)
    return out


def list_seeds():
    sign, offsets = list_format()
    install = [
        {"Tag": "$A", "File": "materials\\vgui\\logo_fr.vtf", "FileSHA1": sha("a")},
        {"Tag": "$P", "File": "resource\\duskreach_english.txt", "PatchFile": "patches\\en.patch",
         "FileSHA1": sha("b"), "PatchFileSHA1": sha("c"), "FilePatchedSHA1": sha("d")},
        {"Tag": "$a", "File": "sound\\voix é.wav"},
    ]
    uninstall = [{"Tag": "$D", "File": "materials\\vgui\\logo_fr.vtf"},
                 {"Tag": "$p", "File": "NULL", "PatchFile": "patches\\rev.patch"}]
    refused = [{"Tag": "-1", "File": "a"}, {"Tag": "$A", "File": "null"}, {"Tag": "$X", "File": "b"}]
    for name, entries in (("install", install), ("uninstall", uninstall), ("refused", refused)):
        data = encode_list(entries, sign, offsets)
        write("fuzz_load", name, data)
        write("fuzz_load", name + "-cut", data[: len(data) - 300])      # last entry cut
        write("fuzz_load", name + "-short28", data[:28])                 # no FilesCnt byte
        write("fuzz_load", name + "-announces9", encode_list(entries, sign, offsets, 9))
        wide = bytearray(data)
        wide[29] = 200          # Tag length beyond its capacity
        wide[29 + 3] = 255      # FFile length: the whole field
        write("fuzz_load", name + "-lengths", bytes(wide))
    lower = encode_list(install, sign.lower(), offsets)
    write("fuzz_load", "sign-lower-case", lower)
    v7 = bytearray(encode_list(install, sign, offsets))
    v7[0] = 7
    write("fuzz_load", "version7", bytes(v7))
    write("fuzz_load", "tiny20", bytes(20))


VDFS = {
    "native": '"Registry"\n{\n\t"HKCU"\n\t{\n\t\t"Software"\n\t\t{\n\t\t\t"Valve"\n\t\t\t{\n'
              '\t\t\t\t"Steam"\n\t\t\t\t{\n\t\t\t\t\t"language"\t\t"french"\n'
              '\t\t\t\t\t"SourceModInstallPath"\t\t"/home/joueur/.local/share/Steam/steamapps/sourcemods"\n'
              '\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n',
    "escaped_crlf": '"Registry"\r\n{\r\n\t"HKLM"\r\n\t{\r\n\t\t"Software"\r\n\t\t{\r\n\t\t\t"Valve"\r\n\t\t\t{\r\n'
                    '\t\t\t\t"Steam"\r\n\t\t\t\t{\r\n\t\t\t\t\t"SourceModInstallPath"\t"C:\\\\wrong"\r\n\t\t\t\t}\r\n'
                    '\t\t\t}\r\n\t\t}\r\n\t}\r\n\t"hkcu" // user branch\r\n\t{\r\n\t\t"software"\r\n\t\t{\r\n\t\t\t"valve"\r\n'
                    '\t\t\t{\r\n\t\t\t\t"steam"\r\n\t\t\t\t{\r\n\t\t\t\t\t"sourcemodinstallpath"\t"\\\\home\\\\j\\\\steamapps\\\\sourcemods" [$LINUX]\r\n'
                    '\t\t\t\t\t"SourceModInstallPath"\t"/second"\r\n\t\t\t\t}\r\n\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n',
    "no_value": '"Registry"\n{\n"HKCU"\n{\n"Software"\n{\n"Valve"\n{\n"Steam"\n{\n"AutoLoginUser"\t"x"\n}\n}\n}\n}\n}\n',
    "unquoted": 'Registry\n{\nHKCU\n{\nSoftware\n{\nValve\n{\nSteam\n{\nSourceModInstallPath /mods\n}\n}\n}\n}\n}\n',
    "cut": '"Registry"\n{\n\t"HKCU"\n\t{\n\t\t"Software"\n\t\t{\n\t\t\t"Valve"\n\t\t\t{\n\t\t\t\t"Steam"\n\t\t\t\t{\n\t\t\t\t\t"SourceModInstallPath"\t"/x',
    "empty": "",
}


JOURNALS = {
    "install": "zelt-walk 1\ninstall\nmkdir - maps/new\ncreate - maps/new/a.txt\n"
               "replace u1 scripts/titles.txt\ncreate - .zelt-walk/folders\nend\n",
    "uninstall": "zelt-walk 1\nuninstall\nremove u1 resource/fr/notes.txt\nrmdir - resource/fr\n"
                 "remove u2 .zelt-walk/folders\nend\n",
    "through_link": "zelt-walk 1\ninstall\ncreate - lnk/precious.txt\nmkdir - lnk/made\n"
                    "rmdir - lnk/empty\nreplace u1 lnk/precious.txt\nreplace u2 scripts/flink\nend\n",
    "cut": "zelt-walk 1\ninstall\nreplace u1 scripts/titles.txt\n",
    "nul": "zelt-walk 1\ninstall\nremove u1 scripts/titles.txt\0/../../outside\nend\n",
    "empty": "",
}


def journal_seeds():
    for name, text in JOURNALS.items():
        write("fuzz_journal", name, text.encode("utf-8"))


def vdf_seeds():
    for name, text in VDFS.items():
        write("fuzz_steam", name, text.encode("utf-8"))


if __name__ == "__main__":
    patch_seeds()
    ini_seeds()
    vdf_seeds()
    list_seeds()
    journal_seeds()
